// IGLBuffer2: IGLBuffer with the buffer's GL name.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include "IGLBuffer.h"

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IGLBuffer2, "2E06DEEF-FE43-447D-9418-7E76417CB639",
                    0x2E06DEEF, 0xFE43, 0x447D, 0x94, 0x18, 0x7E, 0x76, 0x41, 0x7C, 0xB6, 0x39);

struct IGLBuffer2 : public IGLBuffer
{
    // Slot 12: the GL buffer name; 0 for an empty buffer.
    virtual GLuint STDMETHODCALLTYPE GetId() = 0;
};

#pragma pack(pop)

#endif // __cplusplus
