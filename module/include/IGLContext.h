// IGLContext: a rendering context the resource manager made or borrowed, as plug-ins use it. The
// holder behind it caches the binding state it changes, so binds that would change nothing make no
// GL call. It has no interface ID of its own.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte, non-zero for success); GLenum, GLint and GLuint are 32-bit. Operations run on the thread
// that has the context current.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>
#include <unknwn.h>
#include <GL/gl.h>

#include "GLContext.h"

#pragma pack(push, 4)

struct IGLBuffer;
struct IGLShader;

// The holder's table of extension entry points and capability flags; opaque to plug-ins, which only
// pass the pointer back to the library.
class ARBHelper;

struct IGLContext : public IUnknown
{
    // Slots 0-2: QueryInterface always returns E_FAIL and leaves the out-pointer as it was; AddRef and
    // Release return 1 and count nothing (the resource manager owns the holder).

    // Slot 3: the context's identity; the pointer stays valid as long as the holder.
    virtual GLContext* STDMETHODCALLTYPE GetContext() = 0;

    // Slot 4: makes the context current on the calling thread; always true, whatever WGL says.
    virtual bool STDMETHODCALLTYPE MakeCurrent() = 0;

    // Slot 5: the holder's extension table.
    virtual ARBHelper* STDMETHODCALLTYPE GetARBHelper() = 0;

    // Slots 6-7: glGetIntegerv / glGetFloatv, answered from the cache for the cached blend state and
    // GL_MAX_SAMPLES, straight from GL for any other name. nReserved is ignored; pass 0. False on an
    // invalid context.
    virtual bool STDMETHODCALLTYPE GetIntegerv(GLenum name, GLint* pValues, int nReserved) = 0;
    virtual bool STDMETHODCALLTYPE GetFloatv(GLenum name, GLfloat* pValues, int nReserved) = 0;

    // Slots 8-9: glEnable / glDisable, not cached; false on an invalid context.
    virtual bool STDMETHODCALLTYPE Enable(GLenum capability) = 0;
    virtual bool STDMETHODCALLTYPE Disable(GLenum capability) = 0;

    // Slots 10-12: blend state, always sent to GL and recorded in the cache; colour components are
    // clamped to [0, 1]. False on an invalid context.
    virtual bool STDMETHODCALLTYPE SetBlendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) = 0;
    virtual bool STDMETHODCALLTYPE SetBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) = 0;
    virtual bool STDMETHODCALLTYPE SetBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                                        GLenum dstAlpha) = 0;

    // Slot 13: makes the shader's program current (null: no program); no GL call when it already is.
    virtual bool STDMETHODCALLTYPE UseShader(IGLShader* pShader) = 0;

    // Slot 14: binds the buffer (null: none) to GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER,
    // GL_PIXEL_PACK_BUFFER or GL_PIXEL_UNPACK_BUFFER; no GL call when it already is bound there.
    // False for another target or a target the context does not support.
    virtual bool STDMETHODCALLTYPE BindBuffer(GLenum target, IGLBuffer* pBuffer) = 0;

    // Slot 15: free video memory in kilobytes; false, with nothing written, when the driver does not
    // tell.
    virtual bool STDMETHODCALLTYPE GetAvailableVideoMemory(int* pnKilobytes) = 0;
};

#pragma pack(pop)

#endif // __cplusplus
