// ResourceWarden: the resource manager singleton that GetResourceWarden hands out. It owns the
// records of the contexts it made or borrowed, the invisible window whose device context carries its
// contexts, and the object-wide lock; its reference count frees all of that at zero.
#pragma once

#include "Common/OpenGLHelpers/manager/CacheStatistics.h"
#include "Common/OpenGLHelpers/manager/ContextLockTable.h"
#include "Common/OpenGLHelpers/manager/ContextRecords.h"
#include "Common/OpenGLHelpers/cache/ResourceCache.h"
#include "GLContext.h"
#include "IResourceWardenExternalContext.h"
#include "platform/CriticalSection.h"
#include "platform/ThreadSlot.h"

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class BaseClearResourceStrategy;
class CacheOperation;
class CallerRows;
class ContextSwitch;
class GLBuffer;
class GLContextHolder;
class GLFrameBufferObject;
class GLQueryObject;
class GLRenderBufferImage;
class GLResource;
class GLShader;
class GLTexture;
class InvisibleWindow;
class LogScope;

class ResourceWarden : public IResourceWardenExternalContext
{
    friend class CacheOperation;

public:
    // What a pass that deletes cached objects works for: hDC, when given, the device context an object's
    // context is made current on when its own refuses (its window may be gone). At teardown (bTeardown) a
    // fault inside the driver costs only the object it happened on. Whatever was current when the pass
    // began is current again after it.
    struct ClearTarget
    {
        HDC hDC;
        bool bTeardown = false;
    };

    // The cache's records, also named as the manager's own nested types, as its callers know them.
    using GLResourceBasicInfo = ResourceCache::GLResourceBasicInfo;
    using RenderBufferData = ResourceCache::RenderBufferData;
    using BufferData = ResourceCache::BufferData;
    using TextureData = ResourceCache::TextureData;
    using FBOData = ResourceCache::FBOData;
    using ShaderData = ResourceCache::ShaderData;
    using QueryObjectData = ResourceCache::QueryObjectData;

    // The window carries the contexts the manager makes; it must outlive the manager.
    explicit ResourceWarden(InvisibleWindow& window);
    // Last entry of the object's table of operations: frees, then the lock.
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

    // For tests: the cache's charged size and budget, its invariant check (see ResourceCache; takes
    // m_lock) and its clock.
    long long GetCacheSize() const { return m_cache.GetSize(); }
    long long GetMaxCacheSize() const { return m_cache.GetMaxSize(); }
    std::string CheckCacheInvariants();
    // Under the manager's lock: empty when every part of the cache belongs to a context the manager
    // knows, or holds objects a plug-in still has from a context gone, and the context records and the
    // host contexts' lock table hold to their own invariants; otherwise the first thing wrong.
    std::string CheckContexts();
    void SetTickSource(ResourceCache::TickSource pfnTickCount) { m_cache.SetTickSource(pfnTickCount); }
    // For tests: the parts of the cache that belong to contexts (or hold objects of contexts gone), and
    // those kept empty for reuse.
    size_t CountCacheParts() const { return m_cache.CountContexts(); }
    size_t CountSpareCacheParts() const { return m_cache.CountSpareContexts(); }

    // The library is unloaded (FreeLibrary): everything the manager made goes, held or not, since
    // nobody can use it afterwards, and the window's class is unregistered.
    void Unload() noexcept;
    // The calling thread ends: a context the manager made that is still current here is let go of.
    void LetGoOfEndingThreadsContext() noexcept;

    // Render buffers and framebuffer objects, cached like the objects plug-ins ask for, for the render
    // targets and the context code. Null for a null holder or a negative size; CreateRenderBuffer also
    // for samples on a context without multisampled render buffers.
    GLRenderBufferImage* CreateRenderBuffer(GLContextHolder* pHolder, GLenum format, int nWidth, int nHeight,
                                            int nSamples);
    GLFrameBufferObject* CreateFrameBufferObject(GLContextHolder* pHolder, int nWidth, int nHeight,
                                                 int nPixelFormat);
    bool ReleaseRenderBuffer(GLRenderBufferImage* pRenderBuffer);

    // For tests and debug checks: a host context's use count (-1: not registered; 0: kept after a
    // last use whose clean-up could not run) and whether its host context's lock exists.
    int GetExternalUseCount(const GLContext& context);
    bool HasContextLock(const GLContext& context);

private:
    // Shared contexts: the making of a new context when no record can be taken over.
    GLContextHolder* MakeContext(const GLContext& globalContext, const LogScope& scope);
    // Unbinds the framebuffers still bound on the holder and gives them back to the cache.
    void HandBackFramebuffers(GLContextHolder* pHolder);

    // Initialises the holder; the first holder that initialises sizes the cache budget.
    bool InitContextHolder(GLContextHolder* pHolder, bool bExternal);
    void InitCacheSize(GLContextHolder* pHolder);
    // The "CacheBudgetKB" setting beside the log switch: a budget in kilobytes that replaces the one
    // derived from the card's memory; -1 when it is not set, or not a number of kilobytes.
    static long long ReadBudgetSetting();

    // ---- Resource cache ---------------------------------------------------------------------------
    static GLContextHolder* HolderOf(IGLContext* pContext);
    void InitRecord(GLResourceBasicInfo& record, const GLContext& context, const ResourceKey::View& key);

    // The creating frame for the description keyOf(context, bIdentify) states: the first idle fit is
    // handed out again, otherwise a new wrapper is made (with one retry after idle objects were freed)
    // and recorded; serve(wrapper, bReused) then readies it for the caller. A hit while no trim is due
    // is served on its context's part lock alone (see TryHit), where keyOf is asked without
    // bIdentify; anything else takes the manager's lock, where keyOf identifies the request. Either
    // may answer nothing: the quick road then leaves the request to the manager's, which refuses it.
    template <typename Record, typename KeyOf, typename Create, typename Serve>
    typename Record::Wrapper* ObtainResource(CacheOperation& operation, GLContextHolder* pHolder, KeyOf keyOf,
                                             Create create, Serve serve);
    // The same for a description the request states by itself.
    template <typename Record, typename Create, typename Serve>
    typename Record::Wrapper* ObtainResource(CacheOperation& operation, GLContextHolder* pHolder,
                                             const ResourceKey::View& key, Create create, Serve serve);
    // Without the manager's lock: the first idle fit of the holder's context, handed out at dwNow and
    // served under the context's part lock. Null when the context's part has no usable fit, which the
    // manager's frame then looks into.
    template <typename Record, typename KeyOf, typename Serve>
    typename Record::Wrapper* TryHit(GLContextHolder* pHolder, DWORD dwNow, KeyOf& keyOf, Serve& serve);
    // The one hand-out of an idle object, for both roads, under the context's part lock.
    template <typename Record>
    typename Record::Wrapper* HandOutIdle(ContextCache& context, const ResourceKey::View& key, DWORD dwNow,
                                          bool bManagerLocked);
    // A wrapper with its GL name and its holder; any other is never handed out or kept idle.
    static bool IsUsable(const GLResource& wrapper);
    static GLContext OwnContextOf(const GLResource& wrapper);
    // Returns the next record in creation order.
    template <typename Record>
    typename ResourceCacheList<Record>::Position ForgetRecord(ContextCache& context, ResourceCacheList<Record>& list,
                                                              typename ResourceCacheList<Record>::Position position);
    // Forgets, without GL, every record for which forget(record) holds, or every record.
    template <typename Forget>
    void ForgetRecordsWhere(Forget forget);
    void ForgetAllRecords();
    template <typename Wrapper, typename Create>
    Wrapper* CreateWithRetry(GLContextHolder* pHolder, Create create);
    // Null, with the wrapper deleted, when the record could not be stored.
    template <typename Record>
    typename Record::Wrapper* RecordNew(ContextCache& context, Record record, typename Record::Wrapper* pWrapper);
    // The releasing frame: the wrapper's record becomes idle, then the cache is trimmed. prepare(wrapper)
    // readies a wrapper the cache holds handed out for its next user first; it may refuse the quick
    // way (GaveBackQuickly), never the manager's.
    template <typename Record, typename Prepare>
    bool GiveBack(typename Record::Wrapper* pWrapper, Prepare prepare);
    template <typename Record>
    bool GiveBack(typename Record::Wrapper* pWrapper)
    {
        return GiveBack<Record>(pWrapper, [](typename Record::Wrapper&) { return true; });
    }
    // Without the manager's lock: a handed-out, usable wrapper's give-back on its context's part lock
    // alone, and the trim after it when one is due; false for anything else (nothing changed then).
    template <typename Record, typename Prepare>
    bool GaveBackQuickly(CacheOperation& operation, typename Record::Wrapper* pWrapper, Prepare& prepare);
    template <typename Record>
    static bool IsHandedOut(ResourceCacheList<Record>& list, typename ResourceCacheList<Record>::Position position);
    // GiveBack of an object whose state outlives its user (a mapped buffer, a running query), made
    // clean on its own context first.
    template <typename Record>
    bool GiveBackClean(typename Record::Wrapper* pWrapper);
    // Under the manager's lock: the ids of a program's sources, the context remembering them; false
    // when a required source is missing or memory runs out.
    bool IdentifySources(ContextCache* pContext, const void* const apSources[3], const int anBytes[3], int anIds[3],
                         const LogScope& scope);
    bool BuildShader(GLShader& shader, GLContextHolder* pHolder, const void* const apSources[3], const int anBytes[3],
                     const int anTextLengths[3], const UINT64 anChecksums[3], const LogScope& scope);
    bool IsOnBoundFramebuffer(GLTexture* pTexture, GLenum target) const;
    bool IsOnBoundFramebuffers(GLTexture* pTexture) const;
    void DetachFromBoundFramebuffers(GLTexture* pTexture);
    // Under the manager's lock, for a cached texture of the context given back where that context
    // cannot be made current: true when the release ends here, the texture kept handed out with its
    // detach waiting (now or since an earlier release); false when the give-back may go on.
    bool DeferDetach(ContextCache& context, GLTexture* pTexture);
    // Under the manager's lock: the waiting detaches of the context, once it can be made current here,
    // each followed by its texture's give-back.
    void RunDeferredDetaches(ContextCache& context);
    // Before an operation's own work on the holder's context; one look when nothing waits.
    void RunDeferredDetaches(CacheOperation& operation, GLContextHolder* pHolder);

    // Budget: the trim that every request and release runs, which does nothing while nothing is due,
    // its check without a lock, and the memory report.
    void TrimCache(GLContextHolder* pHolder);
    bool IsTrimDue(const GLContextHolder* pHolder, DWORD dwNow) const;
    // Takes the manager's lock for the trim only when one is due.
    void TrimIfDue(CacheOperation& operation, GLContextHolder* pHolder, DWORD dwNow);
    void PrintMemoryInfo();

    // Eviction: one pass of the strategy over each selected kind, and the deletion of one object,
    // which may make the object's context current on this thread first.
    // Every part lock is held for the passes; ClearKindsByStrategy takes no lock or guard itself,
    // for the teardown (see ClearKindByStrategy).
    void ClearResourceByStrategy(BaseClearResourceStrategy& strategy, const ClearTarget& target, unsigned nMask);
    void ClearKindsByStrategy(BaseClearResourceStrategy& strategy, const ClearTarget& target, unsigned nMask);
    struct ClearPass;
    template <typename Record>
    void ClearKindByStrategy(BaseClearResourceStrategy& strategy, const ClearTarget& target);
    // Deletes the record's object when the strategy asks for it; a deletion that fails is reported.
    template <typename Record>
    void ClearCandidate(ContextCache& context, ResourceCacheList<Record>& list,
                        typename ResourceCacheList<Record>::Position position, BaseClearResourceStrategy& strategy,
                        ClearPass& pass, const ClearTarget& target);
    bool DeleteCachedObject(const GLResourceBasicInfo& record, GLResource* pWrapper, ClearPass& pass,
                              const ClearTarget& target);
    bool MakeRecordContextCurrent(const GLResourceBasicInfo& record, ClearPass& pass, HDC hTargetDC);
    // A size the context takes without reaching a driver that may abort instead of refusing.
    static bool IsWithinLimit(int nWidth, int nHeight, GLint nMaxSide);

    // Render targets: the handles they take, the framebuffers fitted to a handle and what is attached
    // to them.
    bool IsKnownTexture(CacheOperation& operation, const IGLTexture2* pTexture);
    bool IsUsableHandle(CacheOperation& operation, const TextureHandle& handle);
    bool IsSampleCountSupported(GLContextHolder& holder, int nSamples) const;
    GLFrameBufferObject* ShareDrawFramebufferForReading(GLContextHolder* pHolder);
    GLFrameBufferObject* FitRenderFramebuffer(GLContextHolder* pHolder, GLFrameBufferObject* pFramebuffer,
                                              GLenum target, const TextureHandle* pHandle);
    GLFrameBufferObject* FitReadFramebuffer(GLContextHolder* pHolder, GLFrameBufferObject* pFramebuffer,
                                            GLenum target, const TextureHandle& handle);
    // A framebuffer replaced on one target may still be bound on the other; it is given back only once
    // it is bound on neither.
    void GiveBackUnbound(GLFrameBufferObject* pFramebuffer);
    void AttachColor(GLContextHolder* pHolder, GLFrameBufferObject& framebuffer, const TextureHandle& handle,
                     int nSamples);
    void AttachDepth(GLContextHolder* pHolder, GLFrameBufferObject& framebuffer, const TextureHandle& handle,
                     int nSamples, bool bDepth);
    bool AttachTextureForReading(CacheOperation& operation, const TextureHandle& handle,
                                 GLFrameBufferObject** ppDisplaced);
    void EndReadBack(GLContextHolder* pHolder, GLFrameBufferObject* pDisplaced);
    template <typename Read>
    bool ReadThroughFramebuffer(CacheOperation& operation, const TextureHandle& handle, const CallerRows& rows,
                                Read read);
    static bool ClipReadBack(const TextureHandle& handle, int* pnWidth, int* pnHeight);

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
    ContextRecord* AddExternalUse(const GLContext& context);
    // False while the context has a record left at no use whose clean-up still cannot run.
    bool FinishEndedRegistration(const GLContext& context, const LogScope& scope);
    ContextRecord* RegisterExternalContext(const GLContext& context, const LogScope& scope);
    bool MakeExternalContextUsable(GLContextHolder* pHolder, const GLContext& context, const GLContext& previous,
                                   const LogScope& scope);
    void EndExternalUse(GLContextHolder* pHolder);
    void EndLastUse(const GLContext& context, const LogScope& scope);
    bool TakeContextLockForCleanUp(const GLContext& context, const LogScope& scope);
    void FinishDeferredCleanUp(const GLContext& context);
    // Runs the clean-up of a record left at no use again; true when the context has no such record
    // left.
    bool RetryPendingCleanUp(const GLContext& context, const LogScope& scope);
    bool ClearExternalContext(GLContextHolder* pHolder, const GLContext& context, const LogScope& scope);
    // Through pSwitch, when given, so that its end puts the caller's context back.
    bool SafeMakeCurrent(const GLContext& context, ContextSwitch* pSwitch = nullptr);
    void OrphanObjectsOf(const GLContextHolder* pHolder);
    void RetireIfGone(ContextCache& context);
    // Teardown: the cache, then the made contexts no caller holds, then (with no reference left) the
    // host contexts' locks, then the window once no made context is left. Runs under a fault guard.
    void DeleteCacheAndFreeContexts(const ClearTarget& target);
    bool IsHeld(const ContextRecord& record);
    bool HasWrappedTexturesOn(const GLContextHolder* pHolder) const;
    // Free made contexts: no caller holds one and no object made on it is handed out. One free for an
    // age interval goes at the age pass; beyond kMostFreeContexts the oldest goes at once, so that a host
    // that makes and deletes contexts faster than the age pass never piles them up, while far more stay
    // than a host keeps alive, so that no live document's context is made again every frame.
    static constexpr int kMostFreeContexts = 64;
    bool IsFree(const ContextRecord& record);
    template <typename Filter>
    const ContextRecord* FreeLongest(DWORD dwNow, Filter filter, int* pnTaken);
    void RetireAgedContexts(DWORD dwNow);
    void RetireFreeContextsBeyondBound();
    bool RetireFreeContext(ContextRecord& record);
    // Deletes the context, its holder and its part of the cache; false, with all of them kept, when the
    // driver refuses or faults.
    bool DeleteMadeContext(ContextRecord& record);
    // The one end of a context's life: its lock and its part of the cache go, then its record with its
    // holder (Retire). The context is gone already: deleted by the manager, or the host's. A caller that
    // erases the record itself (ContextRecords::EraseMadeIf) calls EndLifeOf alone.
    void Retire(const ContextRecord& record);
    void EndLifeOf(const ContextRecord& record);
    void RetireEmptyParts();
    // bEvenHeld: at unload, when nobody can hold a context any more.
    void DeleteFreeContexts(bool bEvenHeld);
    template <typename Work>
    void RunTeardownGuarded(Work work);
    // False when the work faulted; the log scopes it left open are closed and the fault reported.
    template <typename Work>
    bool RunDeletionGuarded(Work& work)
    {
        return RunDeletionGuarded([](void* pWork) { (*static_cast<Work*>(pWork))(); }, &work);
    }
    bool RunDeletionGuarded(void (*pfnWork)(void*), void* pWork);
    void ReportHeldAtUnload();
    void DeleteEverythingAtUnload(const ClearTarget& target);
    void ForgetEverything();
    void LogCrashFreeResources();

    // Every operation takes the lock for a short while, from plug-ins' threads at once: a contended
    // caller spins rather than sleeping in the kernel for what is usually a few microseconds.
    static constexpr DWORD kLockSpinCount = 4000;
    CriticalSection m_lock;
    ResourceCache m_cache;
    // Host textures handed out by WrapTexture: never cached, but known, so that only a texture of
    // these is ever deleted by ReleaseTexture.
    std::set<GLTexture*> m_wrappedTextures;
    ContextRecords m_contexts;
    ContextLockTable m_contextLocks;
    // Records left at no use, counted from the end of their last use until their clean-up has run.
    LONG m_nPendingCleanUps = 0;
    // The context whose lock this thread's render target or read-back holds (CacheOperation).
    ThreadSlot m_frameContexts;
    // Under the manager's lock: the context the outermost operation that holds the lock puts back on
    // its thread at its end, which must not be deleted; null while the operation has switched nothing
    // (the caller's context is the current one then).
    HGLRC m_hCallersContext = nullptr;
    InvisibleWindow& m_window;
    LONG m_refCount;
    long long m_nBudgetSettingKB = -1;
    CacheStatistics m_statistics;
};

extern ResourceWarden g_resourceWarden;
