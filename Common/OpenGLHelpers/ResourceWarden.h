// ResourceWarden: the resource manager singleton that GetResourceWarden hands out. It owns the
// records of the contexts it made or borrowed, the invisible window whose device context carries its
// contexts, and the object-wide lock; its reference count frees all of that at zero.
#pragma once

#include "Common/OpenGLHelpers/ARBHelper.h"
#include "Common/OpenGLHelpers/GLGuard.h"
#include "module/GLContext.h"
#include "module/IResourceWardenExternalContext.h"

#include <windows.h>

#include <map>
#include <vector>

class GLContextHolder;
class GLFrameBufferObject;
class LogScope;

// ARBHelper is the manager's own extension table: operations that receive a holder copy the
// holder's table over it before their first GL call, so it always describes the calling context.
class ResourceWarden : public IResourceWardenExternalContext, public ARBHelper, public GLGuard
{
public:
    // One record per context the manager made or borrowed; it owns the holder, which only the
    // context teardown deletes.
    struct BaseContextState
    {
        bool m_bUsed = false; // a caller holds the context
        GLContextHolder* m_pHolder = nullptr;

        virtual bool IsUsed() const { return m_bUsed; }
    };

    // A context made to share objects with m_globalContext, the argument exactly as it was passed.
    struct SharedContextState : BaseContextState
    {
        GLContext m_globalContext;
    };

    // A context made without one to share with.
    struct ContextState : BaseContextState
    {
    };

    // A borrowed host context.
    struct ExternalContextState : BaseContextState
    {
        GLContext m_previousContext;
        int m_useCount = 1;
    };

    // What a pass that deletes cached objects hands back afterwards: pContext is made current again
    // (null: whatever was current when the pass began), and hDC, when given, replaces each object's
    // own device context while its context is made current for the deletion.
    struct ClearTarget
    {
        GLContextHolder* pContext;
        HDC hDC;
    };

    ResourceWarden();
    // Last entry of the object's table of operations: frees, then destroys the window's handles
    // whatever Free left, then the lock.
    virtual ~ResourceWarden();

    ResourceWarden(const ResourceWarden&) = delete;
    ResourceWarden& operator=(const ResourceWarden&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    // IResourceWarden
    IGLContext* STDMETHODCALLTYPE GetSharedContext(GLContext globalContext) noexcept override;
    void STDMETHODCALLTYPE ReleaseSharedContext(IGLContext* pContext) noexcept override;
    bool STDMETHODCALLTYPE SetRenderTarget(IGLContext* pContext, TextureHandle* pHandle, int nSamples, bool bDepth,
                                           bool bRead) noexcept override;
    bool STDMETHODCALLTYPE DumpMultisampledRT(IGLContext* pContext, TextureHandle* pHandle) noexcept override;
    bool STDMETHODCALLTYPE DumpTexture(IGLContext* pContext, TextureHandle* pHandle, int nWidth, int nHeight,
                                       int nRowBytes, void* pPixels) noexcept override;
    IGLTexture2* STDMETHODCALLTYPE WrapTexture(IGLContext* pContext, GLuint texture) noexcept override;
    using IResourceWarden::CreateTexture;
    TextureHandle* STDMETHODCALLTYPE CreateTexture(TextureHandle* pResult, IGLContext* pContext, const char* pszName,
                                                   int nWidth, int nHeight, int nPixelFormat, const void* pPixels,
                                                   int nRowBytes, BYTE bUserFlag, bool* pbNeedsData) noexcept override;
    IGLBuffer2* STDMETHODCALLTYPE CreateBuffer(IGLContext* pContext, const char* pszName, int nBytes, GLenum usage,
                                               int nReserved, bool* pbNeedsData) noexcept override;
    IGLQueryObject* STDMETHODCALLTYPE CreateQueryObject(IGLContext* pContext, const char* pszName,
                                                        bool* pbNeedsData) noexcept override;
    IGLShader* STDMETHODCALLTYPE CreateShader(IGLContext* pContext, const void* pVertex, const void* pFragment,
                                              const void* pGeometry, int nVertexBytes, int nFragmentBytes,
                                              int nGeometryBytes, int nVertexTextLength, int nFragmentTextLength,
                                              int nGeometryTextLength, UINT64 nVertexChecksum,
                                              UINT64 nFragmentChecksum, UINT64 nGeometryChecksum, int nReserved1,
                                              int nReserved2) noexcept override;
    bool STDMETHODCALLTYPE ReleaseBuffer(IGLBuffer2* pBuffer) noexcept override;
    void STDMETHODCALLTYPE ReleaseTexture(TextureHandle* pHandle) noexcept override;
    bool STDMETHODCALLTYPE ReleaseQueryObject(IGLQueryObject* pQuery) noexcept override;
    bool STDMETHODCALLTYPE ReleaseShader(IGLShader* pShader) noexcept override;
    void STDMETHODCALLTYPE Free() noexcept override;

    // IResourceWarden2
    void STDMETHODCALLTYPE ClearUnusedResourcesFromCache(IGLContext* pContext, int nKinds) noexcept override;

    // IResourceWarden3
    bool STDMETHODCALLTYPE ReadRenderTargetChannels(IGLContext* pContext, TextureHandle* pHandle, int nWidth,
                                                    int nHeight, int nRowBytes, void* pRed, void* pGreen, void* pBlue,
                                                    void* pAlpha) noexcept override;

    // IResourceWardenExternalContext
    bool STDMETHODCALLTYPE StartUsingExternalContext(GLContext context) noexcept override;
    bool STDMETHODCALLTYPE FinishUsingExternalContext(GLContext context) noexcept override;
    IGLContext* STDMETHODCALLTYPE GetExternalContext(GLContext context) noexcept override;
    void STDMETHODCALLTYPE ReleaseExternalContext(IGLContext* pContext) noexcept override;
    void STDMETHODCALLTYPE LockExternalContext(GLContext context) noexcept override;
    void STDMETHODCALLTYPE UnlockExternalContext(GLContext context) noexcept override;

    // Makes the invisible window, its device context and its pixel format unless the window exists.
    // False when it had to be made and the window or its pixel format failed. Takes m_lock.
    bool EnsureDestructWindow();

    // For tests and debug checks: a host context's use count (-1: not registered; 0: kept after a
    // last use whose clean-up could not run) and whether its per-context lock exists.
    int GetExternalUseCount(const GLContext& context);
    bool HasContextLock(const GLContext& context);

private:
    // Gives back the window's device context, destroys the window and unregisters its class; the
    // next EnsureDestructWindow makes all three anew.
    void ReleaseDestructWindow();

    // Shared contexts: the record a request can take over, the making of a new context when there is
    // none, and the record that owns a holder (null when none does).
    BaseContextState* FindReusableRecord(const GLContext& globalContext);
    GLContextHolder* MakeContext(const GLContext& globalContext, const LogScope& scope);
    void AppendRecord(const GLContext& globalContext, GLContextHolder* pHolder);
    BaseContextState* FindRecordByHolder(const IGLContext* pContext);
    // Unbinds the framebuffers still bound on the holder and gives them back to the cache.
    void HandBackFramebuffers(GLContextHolder* pHolder);

    // Initialises the holder; the first holder that initialises sizes the cache budget.
    bool InitContextHolder(GLContextHolder* pHolder, bool bExternal);
    void InitCacheSize(GLContextHolder* pHolder);

    // Cache operations that the context code calls.
    bool DetachAttachments(GLFrameBufferObject* pFramebuffer, GLContextHolder* pHolder);
    bool ReleaseFrameBufferObject(GLFrameBufferObject* pFramebuffer);
    // Deletes every cached object while the contexts that made them still exist.
    void ClearCacheForTeardown(const ClearTarget& target);
    // Deletes the idle cached objects made on the holder's context, which is current on this thread.
    void ClearResourcesOfContext(GLContextHolder* pHolder);

    // External contexts: the record of a host context, a use added (registering the context at its
    // first), the steps around one use, the clean-up at the last use, and making a context current
    // while WGL reports it busy on another thread.
    ExternalContextState* FindExternalRecord(const GLContext& context);
    ExternalContextState* AddExternalUse(const GLContext& context);
    ExternalContextState* RegisterExternalContext(const GLContext& context, const LogScope& scope);
    bool MakeExternalContextUsable(GLContextHolder* pHolder, const GLContext& context, const GLContext& previous,
                                   const LogScope& scope);
    void EndExternalUse(GLContextHolder* pHolder);
    bool ClearExternalContext(GLContextHolder* pHolder, const GLContext& context, const GLContext& current,
                              const LogScope& scope);
    bool SafeMakeCurrent(const GLContext& context);
    // Per-context locks: the lock a caller is about to enter, and its removal once its record is gone
    // and no thread holds or waits for it.
    CRITICAL_SECTION* JoinContextLock(const GLContext& context);
    void RetireContextLock(const GLContext& context);
    void DeleteContextLockIfUnused(const GLContext& context);

    // Teardown: the cache, then the made contexts no caller holds, then (with no reference left) the
    // per-context locks, then the window once no made context is left. Runs under a fault guard.
    void FreeResourcesInnerMethod(const ClearTarget& target);
    void DeleteContextLocks();
    void LogCrashFreeResources();

    std::vector<SharedContextState> m_sharedContexts;
    std::vector<ContextState> m_contexts;
    std::vector<ExternalContextState> m_externalContexts;
    std::map<GLContext, CRITICAL_SECTION*> m_contextLocks;
    // Threads that hold or wait for each per-context lock, and whether its record is gone.
    struct ContextLockUse
    {
        int nUsers = 0;
        bool bRetired = false;
    };
    std::map<GLContext, ContextLockUse> m_contextLockUses;
    // A critical section on the heap for the life of its owner; null when the allocation failed,
    // which means no locking, as for m_lock.
    class HeapCriticalSection
    {
    public:
        HeapCriticalSection();
        ~HeapCriticalSection();
        HeapCriticalSection(const HeapCriticalSection&) = delete;
        HeapCriticalSection& operator=(const HeapCriticalSection&) = delete;
        CRITICAL_SECTION* Get() const { return m_pSection; }

    private:
        CRITICAL_SECTION* m_pSection;
    };
    // Guards the two maps above for the per-context lock operations. Held only for lookups, never
    // while waiting for another lock, so that a thread holding a per-context lock can always leave it.
    HeapCriticalSection m_contextLockMapLock;
    CRITICAL_SECTION* m_lock;
    HWND m_hDestructWnd;
    HDC m_hDestructDC;
    LONG m_refCount;
    // Kilobytes; -1 until the first holder that initialises sizes it.
    int m_nMaxCacheSize;
};

extern ResourceWarden g_resourceWarden;
