// IResourceWarden: the resource manager that GetResourceWarden hands out. It makes rendering contexts
// for its callers and creates GL objects on them, keeping objects given back in a cache for the next
// request with the same description on the same context. IResourceWarden2, IResourceWarden3 and
// IResourceWardenExternalContext extend this table; one object answers all four.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte); GLenum and GLuint are 32-bit; checksums are unsigned 64-bit. Any thread may call any
// operation. Operations on one context and the objects made on it never run concurrently with each
// other; operations on different contexts may: a request or a release that an idle object of its own
// context serves, a render target and a read-back wait only for operations on that context and for
// the work that spans contexts (eviction, clears, teardown, making and releasing contexts,
// statistics), which runs one at a time.
// Operations that take an IGLContext work on the context current on the calling thread, which must be
// that one.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>
#include <unknwn.h>
#include <GL/gl.h>

#include "GLContext.h"
#include "IGLBuffer2.h"
#include "IGLContext.h"
#include "IGLQueryObject.h"
#include "IGLShader.h"
#include "IGLTexture2.h"
#include "TextureHandle.h"

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IResourceWarden, "CA113F91-2E98-4266-BC38-6AB5C6E3CD43",
                    0xCA113F91, 0x2E98, 0x4266, 0xBC, 0x38, 0x6A, 0xB5, 0xC6, 0xE3, 0xCD, 0x43);

struct IResourceWarden : public IUnknown
{
    // Slots 0-2: QueryInterface answers IUnknown and the four IResourceWarden IDs, adding a reference.
    // AddRef and Release count references (GetResourceWarden adds one); the release of the last one
    // frees every context no caller holds and every cached object, and the manager stays usable.

    // Slot 3: a context made by the manager. A null rendering context in globalContext asks for a
    // context of its own, otherwise for one sharing objects with it; the device context may be null
    // (the manager's invisible window is used). A newly made context is current on return; a reused
    // one is made current by the caller. Null when nothing could be made.
    virtual IGLContext* STDMETHODCALLTYPE GetSharedContext(GLContext globalContext) = 0;

    // Slot 4: gives back a context from GetSharedContext or GetExternalContext, unbinding the
    // framebuffers still bound on it. The context is not deleted and currency is not changed.
    virtual void STDMETHODCALLTYPE ReleaseSharedContext(IGLContext* pContext) = 0;

    // Slot 5: renders into the handle's texture through a cached framebuffer object, with nSamples
    // multisampled colour (0: single-sampled) and an optional depth buffer; a null handle goes back to
    // the window's framebuffer. bRead also binds it for reading.
    virtual bool STDMETHODCALLTYPE SetRenderTarget(IGLContext* pContext, TextureHandle* pHandle, int nSamples,
                                                   bool bDepth, bool bRead) = 0;

    // Slot 6: resolves a multisampled render target into the handle's texture.
    virtual bool STDMETHODCALLTYPE DumpMultisampledRT(IGLContext* pContext, TextureHandle* pHandle) = 0;

    // Slot 7: reads the texture back into pPixels in the handle's pixel format; a negative nRowBytes
    // stores rows towards lower addresses. While a pixel-pack buffer that the plug-in bound through
    // this context (IGLContext::BindBuffer) is bound, the read writes that buffer instead, taking
    // pPixels' value as an offset into it; a read that does not fit the buffer fails, with nothing
    // written and no GL error left behind. A pack buffer bound with GL calls of the caller's own is
    // set aside for the read and bound again. The pack pixel-store state (alignment, row length, skips,
    // swaps) is recorded, not read every time: a host's on a context lent with GetExternalContext is
    // set aside for the whole use, and that of a context the manager made is read at its first
    // read-back, so a caller that sets it there with glPixelStorei later puts it back before the next
    // read-back. Each read-back leaves that state as it found it.
    virtual bool STDMETHODCALLTYPE DumpTexture(IGLContext* pContext, TextureHandle* pHandle, int nWidth,
                                               int nHeight, int nRowBytes, void* pPixels) = 0;

    // Slot 8: a texture object around an existing GL texture that stays its owner's: it is never
    // deleted, and its filters and wrap modes are put back on ReleaseTexture. Null for name 0.
    virtual IGLTexture2* STDMETHODCALLTYPE WrapTexture(IGLContext* pContext, GLuint texture) = 0;

    // Slot 9: a cached or new texture of the given size and PixelFormatCode, with pPixels uploaded
    // (nRowBytes 0: tightly packed). An idle texture of the same context, size, code and name is
    // reused; *pbNeedsData (optional) is false only when such a texture was reused under a non-empty
    // name, whose content is then kept and pPixels ignored. Names have at most 32 characters. An
    // empty handle for a null context.
    //
    // The handle comes back through pResult, which is also returned: a struct returned by value from
    // a method is passed differently by different 32-bit Windows compilers, an explicit pointer the
    // same by all. Callers use the inline overload below.
    virtual TextureHandle* STDMETHODCALLTYPE CreateTexture(TextureHandle* pResult, IGLContext* pContext,
                                                           const char* pszName, int nWidth, int nHeight,
                                                           int nPixelFormat, const void* pPixels, int nRowBytes,
                                                           BYTE bUserFlag, bool* pbNeedsData) = 0;
    TextureHandle CreateTexture(IGLContext* pContext, const char* pszName, int nWidth, int nHeight, int nPixelFormat,
                                const void* pPixels, int nRowBytes, BYTE bUserFlag, bool* pbNeedsData)
    {
        TextureHandle handle;
        CreateTexture(&handle, pContext, pszName, nWidth, nHeight, nPixelFormat, pPixels, nRowBytes, bUserFlag,
                      pbNeedsData);
        return handle;
    }

    // Slot 10: a cached or new buffer object of nBytes with the usage hint; reuse and *pbNeedsData as
    // for textures. nReserved is ignored.
    virtual IGLBuffer2* STDMETHODCALLTYPE CreateBuffer(IGLContext* pContext, const char* pszName, int nBytes,
                                                       GLenum usage, int nReserved, bool* pbNeedsData) = 0;

    // Slot 11: a cached or new query object; reuse and *pbNeedsData as for textures.
    virtual IGLQueryObject* STDMETHODCALLTYPE CreateQueryObject(IGLContext* pContext, const char* pszName,
                                                                bool* pbNeedsData) = 0;

    // Slot 12: a cached or newly built program from vertex, fragment and optional geometry sources.
    // A byte length of 0 means a zero-terminated source; a plain-text length above 0 means the source
    // is in the scrambled transport form, checked against its checksum and decoded to that length.
    // Programs are reused by their source bytes as passed. Null for a null context, a missing vertex
    // or fragment source, or a program that does not build. The last two ints are ignored.
    virtual IGLShader* STDMETHODCALLTYPE CreateShader(IGLContext* pContext, const void* pVertex, const void* pFragment,
                                                      const void* pGeometry, int nVertexBytes, int nFragmentBytes,
                                                      int nGeometryBytes, int nVertexTextLength,
                                                      int nFragmentTextLength, int nGeometryTextLength,
                                                      UINT64 nVertexChecksum, UINT64 nFragmentChecksum,
                                                      UINT64 nGeometryChecksum, int nReserved1, int nReserved2) = 0;

    // Slots 13-16: give an object back to the cache; it must not be used afterwards. ReleaseTexture
    // also detaches the texture from the framebuffer it is bound to and empties the handle. A release
    // of null (or of an empty handle) does nothing and answers true; a release of an object that is
    // not handed out answers false.
    // A render target given back on a thread where its context cannot be made current (another thread
    // has it current) stays attached, and that framebuffer goes on drawing into it, until its detach
    // runs on a thread that has the context current or can make it so: at the next request or
    // SetRenderTarget on that context or release of one of its objects, or when the cache next frees
    // idle objects. Until then it is neither handed out again nor deleted; afterwards it and its depth
    // buffer are idle.
    virtual bool STDMETHODCALLTYPE ReleaseBuffer(IGLBuffer2* pBuffer) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTexture(TextureHandle* pHandle) = 0;
    virtual bool STDMETHODCALLTYPE ReleaseQueryObject(IGLQueryObject* pQuery) = 0;
    virtual bool STDMETHODCALLTYPE ReleaseShader(IGLShader* pShader) = 0;

    // Slot 17: frees every context no caller holds and every cached object, as the release of the
    // last reference does; the reference count is not changed.
    virtual void STDMETHODCALLTYPE Free() = 0;
};

#pragma pack(pop)

#endif // __cplusplus
