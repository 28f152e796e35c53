// IGLTexture2: IGLTexture with the texture's GL name.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include "IGLTexture.h"

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IGLTexture2, "8DEB3DEE-CFB7-439B-BEA0-A7815E565B32",
                    0x8DEB3DEE, 0xCFB7, 0x439B, 0xBE, 0xA0, 0xA7, 0x81, 0x5E, 0x56, 0x5B, 0x32);

struct IGLTexture2 : public IGLTexture
{
    // Slot 10: the GL texture name; 0 for an empty texture.
    virtual GLuint STDMETHODCALLTYPE GetId() = 0;
};

#pragma pack(pop)

#endif // __cplusplus
