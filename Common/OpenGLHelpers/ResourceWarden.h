// ResourceWarden: the resource manager singleton that GetResourceWarden hands out. It owns the
// records of the contexts it made or borrowed, the invisible window whose device context carries its
// contexts, and the object-wide lock; its reference count frees all of that at zero.
#pragma once

#include "Common/OpenGLHelpers/ARBHelper.h"
#include "Common/OpenGLHelpers/ContextLockTable.h"
#include "Common/OpenGLHelpers/GLGuard.h"
#include "Common/OpenGLHelpers/ResourceCacheList.h"
#include "GLContext.h"
#include "IResourceWardenExternalContext.h"
#include "platform/CriticalSection.h"

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class BaseClearResourceStrategy;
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

    // ---- Resource cache records ------------------------------------------------------------------
    // One record per GL object the cache made, for the object's whole life, handed out (nRef 1) or
    // idle (nRef 0). Records are values copied whole as their list changes; a record owns its
    // wrapper, which only the eviction deletes, so copying or destroying a record never touches it.
    struct GLResourceBasicInfo
    {
        HGLRC hRC = nullptr;     // the making holder's context: what every lookup compares
        HDC hDC = nullptr;       // only used to make that context current for a deletion
        int nRef = 0;            // a handed-out flag, never a count
        DWORD nLastUseTime = 0;  // tick count when made or last handed out again
        char szName[ResourceKey::kMaxNameLength + 1] = {}; // the caller's content name, "" for none
        DWORD nCreateTime = 0;
        int nSize = 0;           // kilobytes charged to the budget, fixed from the record's append on

        virtual void UpdateSize() { nSize = 0; }
    };

    struct RenderBufferData : GLResourceBasicInfo
    {
        using Wrapper = GLRenderBufferImage;
        int nWidth = 0;
        int nHeight = 0;
        GLenum nFormat = 0;
        int nSamples = 0;
        GLRenderBufferImage* pImage = nullptr;

        void UpdateSize() override;
        ResourceKey Key() const { return ResourceKey(hRC, nWidth, nHeight, static_cast<int>(nFormat), nSamples, ""); }
        Wrapper* Resource() const { return pImage; }
        Wrapper*& Resource() { return pImage; }
    };

    struct BufferData : GLResourceBasicInfo
    {
        using Wrapper = GLBuffer;
        int nBytes = 0;
        GLenum nUsage = 0;
        GLBuffer* pBuffer = nullptr;

        void UpdateSize() override;
        ResourceKey Key() const { return ResourceKey(hRC, nBytes, static_cast<int>(nUsage), 0, 0, szName); }
        Wrapper* Resource() const { return pBuffer; }
        Wrapper*& Resource() { return pBuffer; }
    };

    struct TextureData : GLResourceBasicInfo
    {
        using Wrapper = GLTexture;
        int nWidth = 0;
        int nHeight = 0;
        int nPixelFormat = 0;
        GLTexture* pTexture = nullptr;

        void UpdateSize() override;
        ResourceKey Key() const { return ResourceKey(hRC, nWidth, nHeight, nPixelFormat, 0, szName); }
        Wrapper* Resource() const { return pTexture; }
        Wrapper*& Resource() { return pTexture; }
    };

    // Framebuffer objects, programs and queries cost nothing against the budget.
    struct FBOData : GLResourceBasicInfo
    {
        using Wrapper = GLFrameBufferObject;
        int nWidth = 0;
        int nHeight = 0;
        int nPixelFormat = 0;
        GLFrameBufferObject* pFBO = nullptr;

        ResourceKey Key() const { return ResourceKey(hRC, nWidth, nHeight, nPixelFormat, 0, ""); }
        Wrapper* Resource() const { return pFBO; }
        Wrapper*& Resource() { return pFBO; }
    };

    // Source ids from GetSourceId; a geometry id of 0 is a program without a geometry stage.
    struct ShaderData : GLResourceBasicInfo
    {
        using Wrapper = GLShader;
        int nVertexId = 0;
        int nFragmentId = 0;
        int nGeometryId = 0;
        GLShader* pShader = nullptr;

        ResourceKey Key() const { return ResourceKey(hRC, nVertexId, nFragmentId, nGeometryId, 0, ""); }
        Wrapper* Resource() const { return pShader; }
        Wrapper*& Resource() { return pShader; }
    };

    struct QueryObjectData : GLResourceBasicInfo
    {
        using Wrapper = GLQueryObject;
        GLQueryObject* pQuery = nullptr;

        ResourceKey Key() const { return ResourceKey(hRC, 0, 0, 0, 0, szName); }
        Wrapper* Resource() const { return pQuery; }
        Wrapper*& Resource() { return pQuery; }
    };

    // The kinds an eviction selects, one bit each; kinds are always visited in this order.
    enum ResourceTypeMask : BYTE
    {
        RESOURCE_TYPE_RENDER_BUFFERS = 0x01,
        RESOURCE_TYPE_BUFFERS = 0x02,
        RESOURCE_TYPE_TEXTURES = 0x04,
        RESOURCE_TYPE_FBOS = 0x08,
        RESOURCE_TYPE_SHADERS = 0x20,
        RESOURCE_TYPE_QUERY_OBJECTS = 0x40,
    };

    // The clock of the cache's times, GetTickCount unless a test sets its own.
    typedef DWORD(WINAPI* TickSource)();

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

    // The resource cache's state for the budget strategy, the memory report and tests.
    bool IsCacheOverflow() const { return m_nCacheSize > m_nMaxCacheSize; }
    bool IsCacheBelowHalf() const { return m_nCacheSize < m_nMaxCacheSize / 2; }
    int GetCacheSize() const { return m_nCacheSize; }
    int GetMaxCacheSize() const { return m_nMaxCacheSize; }
    // Empty when every invariant of the cache holds (each list in creation order with its indexes,
    // every record with a wrapper made on the record's context, the charged size the sum of the
    // records); otherwise the first one found broken. Takes m_lock.
    std::string CheckCacheInvariants();
    void SetTickSource(TickSource pfnTickCount) { m_pfnTickCount = pfnTickCount; }

    // Render buffers and framebuffer objects, cached like the objects plug-ins ask for, for the render
    // targets and the context code. Null for a null holder or a negative size; CreateRenderBuffer also
    // for samples on a context without multisampled render buffers.
    GLRenderBufferImage* CreateRenderBuffer(GLContextHolder* pHolder, GLenum format, int nWidth, int nHeight,
                                            int nSamples);
    GLFrameBufferObject* CreateFrameBufferObject(GLContextHolder* pHolder, int nWidth, int nHeight,
                                                 int nPixelFormat);
    bool ReleaseRenderBuffer(GLRenderBufferImage* pRenderBuffer);

    // For tests and debug checks: a host context's use count (-1: not registered; 0: kept after a
    // last use whose clean-up could not run) and whether its per-context lock exists.
    int GetExternalUseCount(const GLContext& context);
    bool HasContextLock(const GLContext& context);

private:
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

    // ---- Resource cache ---------------------------------------------------------------------------
    static GLContextHolder* HolderOf(IGLContext* pContext);
    // The holder's extension table becomes the manager's, so its GL calls go to that context.
    void AdoptExtensionTable(const GLContextHolder* pHolder);
    DWORD Now() const { return m_pfnTickCount(); }
    int GetSourceId(int nLength, const void* pSource);
    void InitRecord(GLResourceBasicInfo& record, const GLContext& context, const char* pszName);

    // The creating frame: the first idle fit is handed out again, otherwise a new wrapper is made (with
    // one retry after idle objects were freed) and recorded. *pbReused tells which.
    template <typename Record, typename Create>
    typename Record::Wrapper* ObtainResource(ResourceCacheList<Record>& list, GLContextHolder* pHolder,
                                             Record prototype, const char* pszName, Create create, bool* pbReused);
    template <typename Record>
    typename Record::Wrapper* ReuseIdle(ResourceCacheList<Record>& list, const Record& prototype);
    template <typename Wrapper, typename Create>
    Wrapper* CreateWithRetry(GLContextHolder* pHolder, Create create);
    // Null, with the wrapper deleted, when the record could not be stored.
    template <typename Record>
    typename Record::Wrapper* RecordNew(ResourceCacheList<Record>& list, Record record,
                                        typename Record::Wrapper* pWrapper);
    // The releasing frame: the wrapper's record becomes idle, then the cache is trimmed.
    template <typename Record>
    void GiveBack(ResourceCacheList<Record>& list, typename Record::Wrapper* pWrapper);
    GLShader* BuildShader(GLContextHolder* pHolder, const void* const apSources[3], const int anBytes[3],
                          const int anTextLengths[3], const UINT64 anChecksums[3], const LogScope& scope);
    void DetachFromBoundFramebuffers(GLTexture* pTexture);

    // Budget: the trim that every request and release runs, and the memory report.
    void TrimCache(GLContextHolder* pHolder);
    void PrintMemoryInfo();

    // Eviction: one pass of the strategy over each selected kind, and the deletion of one object,
    // which may make the object's context current on this thread first.
    void ClearResourceByStrategy(BaseClearResourceStrategy& strategy, const ClearTarget& target, unsigned nMask);
    template <typename Record>
    void ClearListByStrategy(ResourceCacheList<Record>& list, BaseClearResourceStrategy& strategy,
                             const ClearTarget& target);
    bool ClearOneResourceType(GLResourceBasicInfo& record, GLResource* pWrapper, GLContext& current,
                              const ClearTarget& target);
    bool MakeRecordContextCurrent(const GLResourceBasicInfo& record, GLContext& current, HDC hTargetDC);
    // After a pass that switched contexts: the saved one current again, with its extension table.
    void ReturnToContext(const GLContext& saved, GLContextHolder* pHolder);
    bool IsContextBusy(const GLContext& context) const;
    // Calls visit(list) for each cache list selected by the mask, in the order of the kinds.
    template <typename Visit>
    void ForEachCacheList(BYTE mask, Visit visit);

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
    // Teardown: the cache, then the made contexts no caller holds, then (with no reference left) the
    // per-context locks, then the window once no made context is left. Runs under a fault guard.
    void FreeResourcesInnerMethod(const ClearTarget& target);
    void LogCrashFreeResources();

    std::map<std::string, int> m_shaderSourceIds;
    ResourceCacheList<RenderBufferData> m_renderBuffers;
    ResourceCacheList<BufferData> m_buffers;
    ResourceCacheList<TextureData> m_textures;
    ResourceCacheList<FBOData> m_fbos;
    ResourceCacheList<ShaderData> m_shaders;
    ResourceCacheList<QueryObjectData> m_queryObjects;
    // Host textures handed out by WrapTexture: never cached, but known, so that only a texture of
    // these is ever deleted by ReleaseTexture.
    std::set<GLTexture*> m_wrappedTextures;
    std::vector<SharedContextState> m_sharedContexts;
    std::vector<ContextState> m_contexts;
    std::vector<ExternalContextState> m_externalContexts;
    ContextLockTable m_contextLocks;
    CriticalSection m_lock;
    InvisibleWindow& m_window;
    LONG m_refCount;
    // Kilobytes; -1 until the first holder that initialises sizes it.
    int m_nMaxCacheSize;
    // Kilobytes charged by the records of all six lists.
    int m_nCacheSize = 0;
    TickSource m_pfnTickCount = &GetTickCount;
    // Ids of shader sources, process-wide: the same text has the same id for the life of the process.
    static int s_nNextSourceId;
};

template <typename Visit>
void ResourceWarden::ForEachCacheList(BYTE mask, Visit visit)
{
    if (mask & RESOURCE_TYPE_RENDER_BUFFERS)
        visit(m_renderBuffers);
    if (mask & RESOURCE_TYPE_BUFFERS)
        visit(m_buffers);
    if (mask & RESOURCE_TYPE_TEXTURES)
        visit(m_textures);
    if (mask & RESOURCE_TYPE_FBOS)
        visit(m_fbos);
    if (mask & RESOURCE_TYPE_SHADERS)
        visit(m_shaders);
    if (mask & RESOURCE_TYPE_QUERY_OBJECTS)
        visit(m_queryObjects);
}

extern ResourceWarden g_resourceWarden;
