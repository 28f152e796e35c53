// The resource cache's creating and releasing operations: an idle object of the same context,
// description and name is handed out again, first fit in creation order; otherwise a new one is made
// and recorded. Objects given back stay cached until an eviction deletes them.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include "Common/OpenGLHelpers/manager/CacheOperation.h"
#include "Common/OpenGLHelpers/wrappers/CallerRows.h"
#include "Common/OpenGLHelpers/cache/ContextCacheGuard.h"
#include "Common/OpenGLHelpers/holder/ContextSwitch.h"
#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "Common/OpenGLHelpers/wrappers/GLShaderSource.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "Common/OpenGLHelpers/wrappers/PixelFormatTable.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace
{
constexpr int kShaderStages = 3;

// A name longer than a record holds is refused rather than cut, since two names cut alike would share
// one content; a negative size is refused, since it would be charged to the budget as a credit.
bool IsRequestUsable(bool bNameWhole, int nFirstSize, int nSecondSize)
{
    if (bNameWhole && nFirstSize >= 0 && nSecondSize >= 0)
        return true;
    LogScope scope("ResourceWarden::IsRequestUsable");
    LOG_MESSAGE(scope, LOG_ERROR, "Request refused: name longer than %u characters or size %d x %d",
                static_cast<unsigned>(ResourceKey::kMaxNameLength), nFirstSize, nSecondSize);
    return false;
}

} // namespace

// A side beyond the context's limit reaches a driver that may abort the process rather than raise an
// error (Mesa does at INT_MAX); a size whose bytes do not fit 64 bits could not be charged at all.
bool ResourceWarden::IsWithinLimit(int nWidth, int nHeight, GLint nMaxSide)
{
    constexpr unsigned long long kMaxPixels = 0x7FFFFFFFFFFFFFFFull / 16; // 16 bytes: the widest pixel
    const bool bFits = nWidth <= nMaxSide && nHeight <= nMaxSide &&
                       static_cast<unsigned long long>(nWidth) * static_cast<unsigned long long>(nHeight) <= kMaxPixels;
    if (bFits)
        return true;
    LogScope scope("ResourceWarden::IsRequestUsable");
    LOG_MESSAGE(scope, LOG_ERROR, "Request refused: size %d x %d beyond the context's limit of %d", nWidth, nHeight,
                nMaxSide);
    return false;
}

namespace
{
// Pixels in rows the upload would refuse would leave a texture handed out without them, and under a
// name reused as if it had them: such a request is refused before any GL call. Codes the upload
// refuses anyway (PF_BGRA16_ALT, unknown codes) make a texture without pixels, as they always have.
bool AreRowsUsable(int nPixelFormat, int nWidth, int nHeight, int nRowBytes)
{
    const PixelFormatInfo& upload = PixelFormatTable::Of(PixelFormatTable::Of(nPixelFormat).nUploadCode);
    if (upload.uploadFormat == 0 || nRowBytes == 0 ||
        CallerRows(nRowBytes, nWidth, nHeight, upload.nUploadBytesPerPixel).Fit())
        return true;
    LogScope scope("ResourceWarden::IsRequestUsable");
    LOG_MESSAGE(scope, LOG_ERROR, "Request refused: rows of %d bytes for %d pixels of code %d", nRowBytes, nWidth,
                nPixelFormat);
    return false;
}

// Field by field: an assignment from an empty handle becomes a block fill, whose start-up costs more
// than the rest of a give-back's bookkeeping.
void Empty(TextureHandle& handle)
{
    handle.pTexture = nullptr;
    handle.nPixelFormat = 0;
    handle.nWidth = 0;
    handle.nHeight = 0;
    handle.nRegionWidth = 0;
    handle.nRegionHeight = 0;
    handle.nRegionX = 0;
    handle.nRegionY = 0;
    handle.bUserFlag = 0;
    handle.bReserved = 0;
}

// Content kept under a name is the caller's to reuse; anything else must be filled again.
void SetNeedsData(bool* pbNeedsData, bool bReused, const char* pszName)
{
    if (pbNeedsData)
        *pbNeedsData = !(bReused && pszName[0] != '\0');
}
} // namespace

// ---- Frames shared by the six kinds ---------------------------------------------------------------

// A trim due runs before the look-up, and needs the manager's lock: the request then takes the
// manager's road, where the trim runs first.
template <typename Record, typename KeyOf, typename Create, typename Serve>
typename Record::Wrapper* ResourceWarden::ObtainResource(CacheOperation& operation, GLContextHolder* pHolder,
                                                         KeyOf keyOf, Create create, Serve serve)
{
    using Wrapper = typename Record::Wrapper;
    const DWORD dwNow = m_cache.Now();
    if (!operation.IsManagerLocked() && !IsTrimDue(pHolder, dwNow))
        if (Wrapper* pWrapper = TryHit<Record>(pHolder, dwNow, keyOf, serve))
            return pWrapper;
    operation.LockManager();
    TrimCache(pHolder);
    ContextCache* pContext = m_cache.AttachContext(pHolder);
    if (!pContext)
        return nullptr;
    RunDeferredDetaches(*pContext);
    const std::optional<ResourceKey::View> key = keyOf(*pContext, true);
    if (!key)
        return nullptr;
    Wrapper* pWrapper = nullptr;
    {
        CriticalSectionGuard lock(pContext->Lock());
        pWrapper = HandOutIdle<Record>(*pContext, *key, m_cache.Now(), true);
    }
    const bool bReused = pWrapper != nullptr;
    if (!pWrapper)
    {
        Record prototype;
        prototype.Describe(*key);
        InitRecord(prototype, pHolder->GetGLContext(), *key);
        pWrapper = CreateWithRetry<Wrapper>(pHolder, create);
        pWrapper = pWrapper ? RecordNew(*pContext, prototype, pWrapper) : nullptr;
    }
    if (pWrapper)
        serve(pWrapper, bReused);
    return pWrapper;
}

template <typename Record, typename Create, typename Serve>
typename Record::Wrapper* ResourceWarden::ObtainResource(CacheOperation& operation, GLContextHolder* pHolder,
                                                         const ResourceKey::View& key, Create create, Serve serve)
{
    const auto keyOf = [&key](ContextCache&, bool) { return std::optional<ResourceKey::View>(key); };
    return ObtainResource<Record>(operation, pHolder, keyOf, create, serve);
}

// The work after the hand-out stays under the context's part lock: a pass over every context may otherwise
// forget a deleted object in this holder's bindings while the hit binds. A detach waiting on the
// context sends the request to the manager's frame, which runs it.
template <typename Record, typename KeyOf, typename Serve>
typename Record::Wrapper* ResourceWarden::TryHit(GLContextHolder* pHolder, DWORD dwNow, KeyOf& keyOf, Serve& serve)
{
    ContextCache* pContext = m_cache.FindContext(pHolder);
    if (!pContext)
        return nullptr;
    ContextCacheGuard lock(*pContext);
    if (!pContext->BelongsTo(pHolder->GetGLContext().GetRC()) || pContext->HasDeferredDetach())
        return nullptr;
    const std::optional<ResourceKey::View> key = keyOf(*pContext, false);
    if (!key)
        return nullptr;
    typename Record::Wrapper* pWrapper = HandOutIdle<Record>(*pContext, *key, dwNow, false);
    if (pWrapper)
        serve(pWrapper, true);
    return pWrapper;
}

// An idle wrapper that lost its GL name (an error seen while logging costs it the name) would be handed
// out again and again and never age out: the manager's road forgets it and looks for the next fit; the
// quick road leaves it to the manager's, as forgetting changes the cache's charge.
template <typename Record>
typename Record::Wrapper* ResourceWarden::HandOutIdle(ContextCache& context, const ResourceKey::View& key, DWORD dwNow,
                                                      bool bManagerLocked)
{
    context.Lock().ExpectHeld("ResourceWarden::HandOutIdle");
    ResourceCacheList<Record>& list = context.List<Record>();
    for (auto position = list.FindIdle(key); position != list.end(); position = list.FindIdle(key))
    {
        if (IsUsable(*position->Resource()))
        {
            list.HandOut(position, dwNow);
            context.CountReused(CacheStatistics::KindOf(*position));
            TraceCacheCount(TraceRecorder::CACHE_HITS);
            return position->Resource();
        }
        if (!bManagerLocked)
            return nullptr;
        ForgetRecord(context, list, position);
    }
    return nullptr;
}

bool ResourceWarden::IsUsable(const GLResource& wrapper)
{
    return wrapper.m_nId != 0 && wrapper.m_pContext;
}

// The context a wrapper's GL calls must run on; none for a wrapper cut loose from its holder, which
// makes no GL call.
GLContext ResourceWarden::OwnContextOf(const GLResource& wrapper)
{
    return wrapper.m_pContext ? wrapper.m_pContext->GetGLContext() : GLContext();
}

// For a wrapper with no GL name or holder left: no GL call, only the wrapper and its charge go.
template <typename Record>
typename ResourceCacheList<Record>::Position ResourceWarden::ForgetRecord(
    ContextCache& context, ResourceCacheList<Record>& list, typename ResourceCacheList<Record>::Position position)
{
    typename Record::Wrapper* pWrapper = position->Resource();
    const auto next = m_cache.Remove(context, list, position);
    delete pWrapper;
    return next;
}

template <typename Forget>
void ResourceWarden::ForgetRecordsWhere(Forget forget)
{
    ResourceCache::AllContexts locked(m_cache);
    m_cache.ForEachContext([&](ContextCache& context) {
        context.ForEachList(ResourceCache::RESOURCE_TYPE_ALL, [&](auto& list) {
            for (auto position = list.begin(); position != list.end();)
                position = forget(*position) ? ForgetRecord(context, list, position) : ++position;
        });
    });
}

void ResourceWarden::ForgetAllRecords()
{
    ForgetRecordsWhere([](const GLResourceBasicInfo&) { return true; });
}

// A creation refused for want of memory may succeed once the idle objects of every context are freed,
// so it is tried once more; any other failure (a bad usage, a kind the driver lacks) is the request's
// own and leaves every idle object in place. An object that fails is not handed out: its GL name may
// have no storage behind it and would still report itself valid.
template <typename Wrapper, typename Create>
Wrapper* ResourceWarden::CreateWithRetry(GLContextHolder* pHolder, Create create)
{
    std::unique_ptr<Wrapper> pWrapper(new (std::nothrow) Wrapper());
    if (!pWrapper || create(*pWrapper))
        return pWrapper.release();
    pWrapper->DeleteGLObject();
    if (!pWrapper->WasOutOfMemory())
        return nullptr;
    ClearUnusedResourcesFromCache(pHolder, ResourceCache::RESOURCE_TYPE_ALL);
    if (create(*pWrapper))
        return pWrapper.release();
    pWrapper->DeleteGLObject();
    return nullptr;
}

template <typename Record>
typename Record::Wrapper* ResourceWarden::RecordNew(ContextCache& context, Record record,
                                                    typename Record::Wrapper* pWrapper)
{
    record.Resource() = pWrapper;
    record.UpdateSize();
    try
    {
        m_cache.Add(context, record);
        m_statistics.CountMade(record);
    }
    catch (const std::bad_alloc&)
    {
        pWrapper->DeleteGLObject();
        delete pWrapper;
        return nullptr;
    }
    return pWrapper;
}

// Only a wrapper that a record holds is made clean: any other pointer may be anything at all.
template <typename Record>
bool ResourceWarden::GiveBackClean(typename Record::Wrapper* pWrapper)
{
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    return GiveBack<Record>(pWrapper, [&operation](typename Record::Wrapper& wrapper) {
        if (!operation.EnterContext(OwnContextOf(wrapper)))
            return false;
        wrapper.PrepareForReuse();
        return true;
    });
}

// Only a wrapper that a record holds is looked into: any other pointer may be anything at all, so it
// changes nothing and the trim runs without a holder. A wrapper that lost its GL name or its holder
// (an external context's last use ended while it was handed out) is not kept. Giving back nothing is
// a release of nothing, which callers have always been told succeeded.
template <typename Record, typename Prepare>
bool ResourceWarden::GiveBack(typename Record::Wrapper* pWrapper, Prepare prepare)
{
    if (!pWrapper)
        return true;
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    if (GaveBackQuickly<Record>(operation, pWrapper, prepare))
        return true;
    operation.LockManager();
    // A pointer no list holds, or an object already given back, is a release that matches no request:
    // it changes nothing and fails.
    GLContextHolder* pHolder = nullptr;
    bool bHandedOut = false;
    if (ContextCache* pContext = m_cache.OwnerOf<Record>(pWrapper))
    {
        // First, so that a texture whose detach waited and is released again is found given back.
        RunDeferredDetaches(*pContext);
        ResourceCacheList<Record>& list = pContext->List<Record>();
        const auto position = list.FindByWrapper(pWrapper);
        bHandedOut = IsHandedOut(list, position);
        if (bHandedOut && !IsUsable(*pWrapper))
        {
            ForgetRecord(*pContext, list, position);
            RetireIfGone(*pContext);
        }
        else if (bHandedOut)
        {
            prepare(*pWrapper);
            CriticalSectionGuard lock(pContext->Lock());
            m_cache.GiveBack(*pContext, list, position, m_cache.Now());
            pHolder = pWrapper->m_pContext;
        }
    }
    TrimCache(pHolder);
    return bHandedOut;
}

// Given back on its own context, as a caller does, on its context's part lock alone; anything else is
// looked for under the manager's lock. The wrapper's holder is read under the part lock only: once
// that is left, the last use of a host context ending on another thread may delete it, so the trim
// takes the holder of the context current here, the wrapper's, under the manager's lock.
template <typename Record, typename Prepare>
bool ResourceWarden::GaveBackQuickly(CacheOperation& operation, typename Record::Wrapper* pWrapper, Prepare& prepare)
{
    if (operation.IsManagerLocked())
        return false;
    const DWORD dwNow = m_cache.Now();
    const HGLRC hCurrent = wglGetCurrentContext();
    ContextCache* pContext = m_cache.FindContext(hCurrent);
    if (!pContext)
        return false;
    bool bReadsFreeMemory = false;
    {
        ContextCacheGuard lock(*pContext);
        if (!pContext->BelongsTo(hCurrent) || pContext->HasDeferredDetach())
            return false;
        ResourceCacheList<Record>& list = pContext->List<Record>();
        const auto position = list.FindByWrapper(pWrapper);
        if (!IsHandedOut(list, position) || !IsUsable(*pWrapper) || !prepare(*pWrapper))
            return false;
        m_cache.GiveBack(*pContext, list, position, dwNow);
        bReadsFreeMemory = pWrapper->m_pContext->ReportsFreeMemory();
    }
    if (m_cache.IsTrimDue(dwNow, bReadsFreeMemory))
    {
        operation.LockManager();
        const ContextRecord* pRecord = m_contexts.FindByRenderingContext(hCurrent);
        TrimCache(pRecord ? pRecord->Holder() : nullptr);
    }
    return true;
}

template <typename Record>
bool ResourceWarden::IsHandedOut(ResourceCacheList<Record>& list, typename ResourceCacheList<Record>::Position position)
{
    return position != list.end() && position->nRef != 0;
}

// The last object a plug-in held past its context's end is gone: so is the context's part.
void ResourceWarden::RetireIfGone(ContextCache& context)
{
    if (!m_contexts.FindByRenderingContext(context.GetRC()))
        m_cache.RetireContext(context.GetRC());
}

// The host's context outlives its holder, and so do the objects made on it that a plug-in still holds:
// they are cut loose from the holder, and their release deletes only the wrapper. Their GL names stay
// the host context's.
void ResourceWarden::OrphanObjectsOf(const GLContextHolder* pHolder)
{
    const auto cutLoose = [pHolder](GLResource* pWrapper) {
        if (pWrapper->m_pContext != pHolder)
            return;
        pWrapper->m_pContext = nullptr;
        pWrapper->m_nId = 0;
    };
    ResourceCache::AllContexts locked(m_cache);
    m_cache.ForEachRecordOf(pHolder->GetGLContext().GetRC(), [&](auto& record) { cutLoose(record.Resource()); });
    for (GLTexture* pTexture : m_wrappedTextures)
        cutLoose(pTexture);
    ForgetRecordsWhere([](const auto& record) { return record.nRef == 0 && !IsUsable(*record.Resource()); });
}

// ---- Textures -------------------------------------------------------------------------------------

IGLTexture2* STDMETHODCALLTYPE ResourceWarden::WrapTexture(IGLContext* pContext, GLuint texture) noexcept
{
    CacheOperation operation(*this, nullptr);
    if (texture == 0 || !operation.Enter(HolderOf(pContext)))
        return nullptr;
    std::unique_ptr<GLTexture> pTexture(new (std::nothrow) GLTexture());
    if (!pTexture || !pTexture->Wrap(operation.Holder(), texture))
        return nullptr;
    try
    {
        m_wrappedTextures.insert(pTexture.get());
    }
    catch (const std::bad_alloc&)
    {
        pTexture->DeleteGLObject();
        return nullptr;
    }
    return pTexture.release();
}

TextureHandle* STDMETHODCALLTYPE ResourceWarden::CreateTexture(TextureHandle* pResult, IGLContext* pContext,
                                                               const char* pszName, int nWidth, int nHeight,
                                                               int nPixelFormat, const void* pPixels, int nRowBytes,
                                                               BYTE bUserFlag, bool* pbNeedsData) noexcept
{
    if (!pResult)
        return pResult;
    CacheOperation operation(*this, "ResourceWarden::CreateTexture", CacheOperation::Locking::WhenNeeded);
    GLContextHolder* pHolder = HolderOf(pContext);
    // Emptied only where the request fails: on a hit the handle is written once.
    if (!operation.Enter(pHolder))
    {
        *pResult = TextureHandle();
        return pResult;
    }
    const ResourceKey::View key = TextureData::KeyOf(pHolder->GetGLContext().GetRC(), nWidth, nHeight, nPixelFormat, pszName);
    if (!IsRequestUsable(key.IsNameWhole(), nWidth, nHeight) ||
        !IsWithinLimit(nWidth, nHeight, pHolder->GetMaxTextureSize()) ||
        (pPixels && !AreRowsUsable(nPixelFormat, nWidth, nHeight, nRowBytes)))
    {
        *pResult = TextureHandle();
        return pResult;
    }
    const char* pszKeyName = key.pszName;
    const GLTexture* pServed = ObtainResource<TextureData>(
        operation, pHolder, key,
        [&](GLTexture& texture) { return texture.Create(pHolder, PixelFormatTable::Of(nPixelFormat).internalFormat, nWidth, nHeight); },
        [&](GLTexture* pTexture, bool bReused) {
            if (bReused)
                pHolder->SetActiveTextureStage(pTexture->EnsureBound());
            // SetData takes row bytes of 0 as tightly packed rows of the code's pixels.
            if (pPixels && !(bReused && pszKeyName[0] != '\0'))
                pTexture->SetData(PixelFormatTable::Of(nPixelFormat).nUploadCode, pPixels, nRowBytes);
            pTexture->SetDefaultParameters();
            *pResult = {pTexture, nPixelFormat, nWidth, nHeight, nWidth, nHeight, 0, 0, bUserFlag, 0};
            SetNeedsData(pbNeedsData, bReused, pszKeyName);
        });
    if (!pServed)
        *pResult = TextureHandle();
    operation.Finish();
    return pResult;
}

void STDMETHODCALLTYPE ResourceWarden::ReleaseTexture(TextureHandle* pHandle) noexcept
{
    if (!pHandle)
        return;
    GLTexture* pTexture = static_cast<GLTexture*>(pHandle->pTexture);
    Empty(*pHandle);
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    auto prepare = [this](GLTexture& texture) { return !IsOnBoundFramebuffers(&texture); };
    if (pTexture && GaveBackQuickly<TextureData>(operation, pTexture, prepare))
        return;
    operation.LockManager();
    const bool bWrapped = pTexture && m_wrappedTextures.count(pTexture) != 0;
    ContextCache* pOwner = pTexture && !bWrapped ? m_cache.OwnerOf<TextureData>(pTexture) : nullptr;
    const bool bKnown = bWrapped || pOwner;
    if (bKnown && operation.EnterContext(OwnContextOf(*pTexture)))
        DetachFromBoundFramebuffers(pTexture);
    else if (pOwner && DeferDetach(*pOwner, pTexture))
        return;
    if (bWrapped)
    {
        // The host's texture gets its parameters back and is not deleted.
        pTexture->DeleteGLObject();
        m_wrappedTextures.erase(pTexture);
        delete pTexture;
    }
    else if (pTexture)
    {
        GiveBack<TextureData>(pTexture);
    }
}

bool ResourceWarden::IsOnBoundFramebuffer(GLTexture* pTexture, GLenum target) const
{
    const GLFrameBufferObject* pFramebuffer = pTexture->m_pContext->GetFramebuffer(target);
    return pFramebuffer && pFramebuffer->GetAttachmentType(GL_COLOR_ATTACHMENT0) == GL_TEXTURE_2D &&
           pFramebuffer->GetColorTexture() == pTexture->GetId();
}

bool ResourceWarden::IsOnBoundFramebuffers(GLTexture* pTexture) const
{
    const GLContextHolder& holder = *pTexture->m_pContext;
    return holder.HasFramebufferBound() && (IsOnBoundFramebuffer(pTexture, holder.DrawFramebufferTarget()) ||
                                            IsOnBoundFramebuffer(pTexture, holder.ReadFramebufferTarget()));
}

// A framebuffer of the holder's that still renders into or reads from the texture would go on doing so
// with the texture's next user.
void ResourceWarden::DetachFromBoundFramebuffers(GLTexture* pTexture)
{
    GLContextHolder* pHolder = pTexture->m_pContext;
    if (!pHolder)
        return;
    const GLenum aTargets[] = {pHolder->DrawFramebufferTarget(), pHolder->ReadFramebufferTarget()};
    for (GLenum target : aTargets)
        if (IsOnBoundFramebuffer(pTexture, target))
            DetachAttachments(pHolder->GetFramebuffer(target), pHolder);
}

// The context is current on another thread (its owner's, drawing into the texture), and WGL refuses it
// here: given back now, the texture would be handed out while that framebuffer still draws into it. Its
// holder's bindings are read under the context's part lock, which every render target holds for its whole
// body. Where memory for the wait runs out the texture stays handed out for good, which only wastes it.
bool ResourceWarden::DeferDetach(ContextCache& context, GLTexture* pTexture)
{
    m_lock.ExpectHeld("ResourceWarden::DeferDetach");
    if (!pTexture->m_pContext)
        return false;
    CriticalSectionGuard lock(context.Lock());
    const std::vector<GLTexture*>& waiting = context.DeferredDetaches();
    if (std::find(waiting.begin(), waiting.end(), pTexture) != waiting.end())
        return true;
    ResourceCacheList<TextureData>& list = context.List<TextureData>();
    if (list.FindByWrapper(pTexture)->nRef == 0 || !IsOnBoundFramebuffers(pTexture))
        return false;
    try
    {
        context.DeferDetach(pTexture);
    }
    catch (const std::bad_alloc&)
    {
        LogScope scope("ResourceWarden::ReleaseTexture");
        LOG_MESSAGE(scope, LOG_ERROR, "Out of memory: a render target given back on another thread stays handed out");
    }
    return true;
}

// Each texture leaves the list before its detach: the render buffers and the texture given back may
// trim the cache, whose pass runs the context's waiting detaches again from inside.
void ResourceWarden::RunDeferredDetaches(ContextCache& context)
{
    m_lock.ExpectHeld("ResourceWarden::RunDeferredDetaches");
    while (context.HasDeferredDetach())
    {
        GLTexture* pTexture = context.DeferredDetaches().front();
        ContextSwitch contextSwitch;
        if (pTexture->m_pContext && !contextSwitch.To(OwnContextOf(*pTexture)))
            return;
        {
            CriticalSectionGuard lock(context.Lock());
            context.EndDeferredDetach(pTexture);
        }
        DetachFromBoundFramebuffers(pTexture);
        GiveBack<TextureData>(pTexture);
    }
}

void ResourceWarden::RunDeferredDetaches(CacheOperation& operation, GLContextHolder* pHolder)
{
    ContextCache* pContext = m_cache.FindContext(pHolder);
    if (!pContext || !pContext->HasDeferredDetach())
        return;
    operation.LockManager();
    RunDeferredDetaches(*pContext);
}

// ---- Buffers and queries --------------------------------------------------------------------------

IGLBuffer2* STDMETHODCALLTYPE ResourceWarden::CreateBuffer(IGLContext* pContext, const char* pszName, int nBytes,
                                                           GLenum usage, int, bool* pbNeedsData) noexcept
{
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!pHolder || !operation.Enter(pHolder))
        return nullptr;
    const ResourceKey::View key = BufferData::KeyOf(pHolder->GetGLContext().GetRC(), nBytes, usage, pszName);
    if (!IsRequestUsable(key.IsNameWhole(), nBytes, 0))
        return nullptr;
    return ObtainResource<BufferData>(
        operation, pHolder, key, [&](GLBuffer& buffer) { return buffer.Create(pHolder, usage, static_cast<GLuint>(nBytes)); },
        [&](GLBuffer*, bool bReused) { SetNeedsData(pbNeedsData, bReused, key.pszName); });
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseBuffer(IGLBuffer2* pBuffer) noexcept
{
    return GiveBackClean<BufferData>(static_cast<GLBuffer*>(pBuffer));
}

IGLQueryObject* STDMETHODCALLTYPE ResourceWarden::CreateQueryObject(IGLContext* pContext, const char* pszName,
                                                                    bool* pbNeedsData) noexcept
{
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!pHolder || !operation.Enter(pHolder))
        return nullptr;
    const ResourceKey::View key = QueryObjectData::KeyOf(pHolder->GetGLContext().GetRC(), pszName);
    if (!IsRequestUsable(key.IsNameWhole(), 0, 0))
        return nullptr;
    return ObtainResource<QueryObjectData>(
        operation, pHolder, key, [&](GLQueryObject& query) { return query.Create(pHolder); },
        [&](GLQueryObject*, bool bReused) { SetNeedsData(pbNeedsData, bReused, key.pszName); });
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseQueryObject(IGLQueryObject* pQuery) noexcept
{
    return GiveBackClean<QueryObjectData>(static_cast<GLQueryObject*>(pQuery));
}

// ---- Shader programs ------------------------------------------------------------------------------

IGLShader* STDMETHODCALLTYPE ResourceWarden::CreateShader(IGLContext* pContext, const void* pVertex,
                                                          const void* pFragment, const void* pGeometry,
                                                          int nVertexBytes, int nFragmentBytes, int nGeometryBytes,
                                                          int nVertexTextLength, int nFragmentTextLength,
                                                          int nGeometryTextLength, UINT64 nVertexChecksum,
                                                          UINT64 nFragmentChecksum, UINT64 nGeometryChecksum, int,
                                                          int) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::CreateShader", CacheOperation::Locking::WhenNeeded);
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!operation.Enter(pHolder))
        return nullptr;
    const void* const apSources[kShaderStages] = {pVertex, pFragment, pGeometry};
    const int anBytes[kShaderStages] = {nVertexBytes, nFragmentBytes, nGeometryBytes};
    int anIds[kShaderStages] = {};
    // The sources' ids: on the quick road as this context knows them (a source it was not asked with
    // before takes the manager's road), on the manager's road identified, which may copy a new source.
    const auto keyOf = [&](ContextCache& context, bool bIdentify) -> std::optional<ResourceKey::View> {
        if (!bIdentify)
        {
            for (int i = 0; i < kShaderStages; ++i)
                anIds[i] = m_cache.FindKnownSourceId(context, anBytes[i], apSources[i]);
            if (anIds[0] == 0 || anIds[1] == 0 || (anIds[2] == 0 && apSources[2]))
                return std::nullopt;
        }
        else if (!IdentifySources(&context, apSources, anBytes, anIds, operation.Scope()))
        {
            return std::nullopt;
        }
        return ShaderData::KeyOf(context.GetRC(), anIds[0], anIds[1], anIds[2]);
    };
    const int anTextLengths[kShaderStages] = {nVertexTextLength, nFragmentTextLength, nGeometryTextLength};
    const UINT64 anChecksums[kShaderStages] = {nVertexChecksum, nFragmentChecksum, nGeometryChecksum};
    const auto build = [&](GLShader& shader) {
        const void* const apBuilt[kShaderStages] = {pVertex, pFragment, anIds[2] != 0 ? pGeometry : nullptr};
        return BuildShader(shader, pHolder, apBuilt, anBytes, anTextLengths, anChecksums, operation.Scope());
    };
    return ObtainResource<ShaderData>(operation, pHolder, keyOf, build, [](GLShader*, bool) {});
}

// The vertex and fragment sources are required; a geometry source is optional.
bool ResourceWarden::IdentifySources(ContextCache* pContext, const void* const apSources[3], const int anBytes[3],
                                     int anIds[3], const LogScope& scope)
{
    try
    {
        for (int i = 0; i < kShaderStages; ++i)
            anIds[i] = m_cache.GetSourceId(pContext, anBytes[i], apSources[i]);
    }
    catch (const std::bad_alloc&)
    {
        LOG_MESSAGE(scope, LOG_ERROR, "Out of memory while identifying the shader sources");
        return false;
    }
    return anIds[0] != 0 && anIds[1] != 0;
}

// A stage that does not decode fails the build: linking without it would record a program other
// than the one asked for under these sources.
bool ResourceWarden::BuildShader(GLShader& shader, GLContextHolder* pHolder, const void* const apSources[3],
                                 const int anBytes[3], const int anTextLengths[3], const UINT64 anChecksums[3],
                                 const LogScope& scope)
{
    std::unique_ptr<char[]> apDecoded[kShaderStages];
    const char* apTexts[kShaderStages] = {};
    int anLengths[kShaderStages] = {};
    for (int i = 0; i < kShaderStages; ++i)
    {
        apTexts[i] = static_cast<const char*>(apSources[i]);
        if (!apTexts[i])
            continue;
        if (anTextLengths[i] > 0)
        {
            apDecoded[i].reset(GLShaderSource::DecodeShaderSource(anBytes[i], apSources[i], anTextLengths[i],
                                                                  anChecksums[i], &anLengths[i]));
            if (!apDecoded[i])
            {
                LOG_MESSAGE(scope, LOG_ERROR, "Shader source %d cannot be decoded", i);
                return false;
            }
            apTexts[i] = apDecoded[i].get();
        }
        else
        {
            anLengths[i] = anBytes[i] != 0 ? anBytes[i] : static_cast<int>(std::strlen(apTexts[i]));
        }
    }
    return shader.Init(pHolder, apTexts[0], anLengths[0], apTexts[1], anLengths[1], apTexts[2], anLengths[2]);
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseShader(IGLShader* pShader) noexcept
{
    return GiveBack<ShaderData>(static_cast<GLShader*>(pShader));
}

// ---- Render buffers and framebuffer objects -------------------------------------------------------

GLRenderBufferImage* ResourceWarden::CreateRenderBuffer(GLContextHolder* pHolder, GLenum format, int nWidth,
                                                        int nHeight, int nSamples)
{
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    if (!pHolder || !IsRequestUsable(true, nWidth, nHeight) || nSamples < 0 ||
        !IsWithinLimit(nWidth, nHeight, pHolder->GetMaxRenderbufferSize()))
        return nullptr;
    operation.SetHolder(pHolder);
    if (nSamples != 0 && !pHolder->m_bFramebufferMultisample)
        return nullptr;
    return ObtainResource<RenderBufferData>(
        operation, pHolder, RenderBufferData::KeyOf(pHolder->GetGLContext().GetRC(), nWidth, nHeight, format, nSamples),
        [&](GLRenderBufferImage& image) { return image.Create(pHolder, format, nWidth, nHeight, nSamples); },
        [](GLRenderBufferImage*, bool) {});
}

bool ResourceWarden::ReleaseRenderBuffer(GLRenderBufferImage* pRenderBuffer)
{
    GiveBack<RenderBufferData>(pRenderBuffer);
    return true;
}

// Its callers have adopted the holder's extension table already.
GLFrameBufferObject* ResourceWarden::CreateFrameBufferObject(GLContextHolder* pHolder, int nWidth, int nHeight,
                                                             int nPixelFormat)
{
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    // Its set-up texture has the framebuffer's size.
    if (!pHolder || !IsRequestUsable(true, nWidth, nHeight) ||
        !IsWithinLimit(nWidth, nHeight, pHolder->GetMaxTextureSize()))
        return nullptr;
    const bool bFloat = PixelFormatTable::Of(nPixelFormat).bFloat;
    return ObtainResource<FBOData>(
        operation, pHolder, FBOData::KeyOf(pHolder->GetGLContext().GetRC(), nWidth, nHeight, nPixelFormat),
        [&](GLFrameBufferObject& framebuffer) { return framebuffer.Create(pHolder, nWidth, nHeight, bFloat); },
        [](GLFrameBufferObject*, bool) {});
}

bool ResourceWarden::ReleaseFrameBufferObject(GLFrameBufferObject* pFramebuffer)
{
    GiveBack<FBOData>(pFramebuffer);
    return true;
}

// Render buffers go back to the cache; a texture stays its owner's and is only detached. Each
// give-back may trim the cache, so they come after the framebuffer is empty: a trim then never meets
// a render buffer still attached, nor a framebuffer half detached.
bool ResourceWarden::DetachAttachments(GLFrameBufferObject* pFramebuffer, GLContextHolder* pHolder)
{
    if (!pFramebuffer || !pHolder)
        return false;
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    operation.BeginGLWork();
    GLRenderBufferImage* apDetached[2] = {};
    int nDetached = 0;
    for (GLenum attachment : {GLenum(GL_COLOR_ATTACHMENT0), GLenum(GL_DEPTH_ATTACHMENT)})
    {
        if (GLRenderBufferImage* pRenderBuffer = pFramebuffer->GetAttachedRenderBuffer(attachment))
        {
            pFramebuffer->AttachRenderBuffer(nullptr, attachment);
            apDetached[nDetached++] = pRenderBuffer;
        }
        else if (pFramebuffer->GetAttachmentType(attachment) == GL_TEXTURE_2D)
        {
            pFramebuffer->AttachTexture(0, attachment);
        }
    }
    const bool bDetached = operation.Finish();
    for (int i = 0; i < nDetached; ++i)
        ReleaseRenderBuffer(apDetached[i]);
    return bDetached;
}
