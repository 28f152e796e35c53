// IGLBuffer: a buffer object the resource manager made. Version 2 (IGLBuffer2) adds GetId.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte); GLenum and GLuint are 32-bit; offsets and sizes are signed 64-bit. Operations run on a
// thread where a context of the buffer's share group is current.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>
#include <unknwn.h>
#include <GL/gl.h>

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IGLBuffer, "20E92293-28F7-4F8B-A00B-0902F50AB168",
                    0x20E92293, 0x28F7, 0x4F8B, 0xA0, 0x0B, 0x09, 0x02, 0xF5, 0x0A, 0xB1, 0x68);

struct IGLBuffer : public IUnknown
{
    // Slots 0-2: QueryInterface answers IUnknown, IGLBuffer and IGLBuffer2; AddRef and Release return
    // 1 and count nothing (the resource manager owns the buffer).

    // Slot 3: binds the buffer to target through the context's binding cache. Data operations need
    // the buffer to stay the one bound there.
    virtual bool STDMETHODCALLTYPE Bind(GLenum target) = 0;

    // Slot 4: unbinds it from its target if it is still the buffer bound there.
    virtual bool STDMETHODCALLTYPE Unbind() = 0;

    // Slots 5-6: copy size bytes at offset in or out; false, with no GL call, unless the buffer is
    // bound, not mapped, and 0 <= offset, 0 < size, offset + size <= GetSize().
    virtual bool STDMETHODCALLTYPE SetSubData(INT64 offset, INT64 size, const void* pData) = 0;
    virtual bool STDMETHODCALLTYPE GetSubData(INT64 offset, INT64 size, void* pData) = 0;

    // Slot 7: maps the bound buffer for reading, writing or both; null when neither is asked, when it
    // is not bound or already mapped, or when GL refuses.
    virtual void* STDMETHODCALLTYPE Map(bool bRead, bool bWrite) = 0;

    // Slot 8: unmaps a mapped, bound buffer; false when GL reports the contents lost.
    virtual bool STDMETHODCALLTYPE Unmap() = 0;

    // Slots 9-10: the usage hint and size in bytes it was made with.
    virtual GLenum STDMETHODCALLTYPE GetUsage() = 0;
    virtual INT64 STDMETHODCALLTYPE GetSize() = 0;

    // Slot 11: the buffer has a GL name and a context.
    virtual bool STDMETHODCALLTYPE IsValid() = 0;
};

#pragma pack(pop)

#endif // __cplusplus
