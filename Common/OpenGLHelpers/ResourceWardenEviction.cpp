// Eviction: the passes of a strategy over the cache lists, the deletion of one cached object on the
// context that made it, and the operations that clear the cache by kind, by context and at teardown.
#include "Common/OpenGLHelpers/ResourceWarden.h"

#include "Common/OpenGLHelpers/ClearResourceStrategy.h"
#include "Common/OpenGLHelpers/GLBuffer.h"
#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "Common/OpenGLHelpers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/GLQueryObject.h"
#include "Common/OpenGLHelpers/GLShader.h"
#include "Common/OpenGLHelpers/GLTexture.h"
#include "platform/CriticalSectionGuard.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <algorithm>

namespace
{
constexpr unsigned kAllKinds = 0xFF;

// Handles are written with %x, as 32-bit numbers.
unsigned HandleValue(const void* hHandle)
{
    return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hHandle));
}

// The name a deleted texture leaves behind, which framebuffers must forget; 0 for the other kinds.
GLuint TextureNameOf(const ResourceCache::GLResourceBasicInfo&)
{
    return 0;
}

GLuint TextureNameOf(const ResourceCache::TextureData& record)
{
    return record.pTexture ? record.pTexture->GetId() : 0;
}

template <typename Record>
const ResourceWarden::BaseContextState* FindByRenderingContext(const std::vector<Record>& records, HGLRC hRC)
{
    const auto found = std::find_if(records.begin(), records.end(), [hRC](const Record& record) {
        return record.m_pHolder && record.m_pHolder->GetGLContext().GetRC() == hRC;
    });
    return found != records.end() ? &*found : nullptr;
}
} // namespace

// The context current when a pass began and the one current now; read at the pass's first deletion,
// so that a pass with nothing to delete makes no WGL call.
struct ResourceWarden::ClearPass
{
    GLContext saved;
    GLContext current;
    bool bStarted = false;

    void Start()
    {
        if (bStarted)
            return;
        saved = GLContext(wglGetCurrentContext(), wglGetCurrentDC());
        current = saved;
        bStarted = true;
    }
};

void ResourceWarden::ClearResourceByStrategy(BaseClearResourceStrategy& strategy, const ClearTarget& target,
                                             unsigned nMask)
{
    CriticalSectionGuard guard(m_lock);
    m_cache.ForEachList(static_cast<BYTE>(nMask), [&](auto& list) { ClearListByStrategy(list, strategy, target); });
}

// A pass makes another context current only when the next record to delete was made on another
// context than the last one, and puts the saved context back once at its end. It keeps no guard or
// scope open across its driver calls: teardown runs it under a fault guard that jumps over
// destructors, with m_lock held by Free. Each walk keeps its next candidate before deleting one:
// deleting a record moves no other.
template <typename Record>
void ResourceWarden::ClearListByStrategy(ResourceCacheList<Record>& list, BaseClearResourceStrategy& strategy,
                                         const ClearTarget& target)
{
    using Position = typename ResourceCacheList<Record>::Position;
    ClearPass pass;
    strategy.Prepare();
    switch (strategy.GetWalk())
    {
    case BaseClearResourceStrategy::WALK_ALL_BY_CREATION:
        for (Position position = list.begin(); position != list.end();)
        {
            const Position candidate = position;
            ++position;
            ClearCandidate(list, candidate, strategy, pass, target);
        }
        break;
    case BaseClearResourceStrategy::WALK_IDLE_BY_CREATION:
        for (Position position = list.OldestMadeIdle(); position != list.end();)
        {
            const Position candidate = position;
            position = list.IdleMadeAfter(candidate);
            ClearCandidate(list, candidate, strategy, pass, target);
        }
        break;
    case BaseClearResourceStrategy::WALK_IDLE_NEWEST_MADE:
        for (Position position = list.NewestMadeIdle(); position != list.end() && strategy.CanContinue();)
        {
            const Position candidate = position;
            position = list.IdleMadeBefore(candidate);
            ClearCandidate(list, candidate, strategy, pass, target);
        }
        break;
    case BaseClearResourceStrategy::WALK_AGED_IDLE_BY_CREATION:
        for (const Position candidate :
             list.CollectAged([&strategy](const Record& record) { return strategy.NeedClearResource(&record); }))
            ClearCandidate(list, candidate, strategy, pass, target);
        break;
    }
    if (pass.bStarted && pass.current.GetRC() != pass.saved.GetRC())
        ReturnToContext(pass.saved, target.pContext);
}

template <typename Record>
void ResourceWarden::ClearCandidate(ResourceCacheList<Record>& list,
                                    typename ResourceCacheList<Record>::Position position,
                                    BaseClearResourceStrategy& strategy, ClearPass& pass, const ClearTarget& target)
{
    const Record& record = *position;
    if (!strategy.NeedClearResource(&record))
        return;
    pass.Start();
    const GLuint nTexture = TextureNameOf(record);
    if (ClearOneResourceType(record, record.Resource(), pass.current, pass.saved, target))
    {
        m_cache.Remove(list, position);
        m_statistics.CountEviction(strategy.EvictionReason());
        if (nTexture != 0)
            ForgetTextureInFramebuffers(nTexture);
        return;
    }
    LogScope scope("ResourceWarden::ClearResourceByStrategy");
    LOG_MESSAGE(scope, LOG_WARNING, "Cannot release resoure by %s", strategy.GetName());
}

void ResourceWarden::ReturnToContext(const GLContext& saved, GLContextHolder* pHolder)
{
    wglMakeCurrent(saved.GetDC(), saved.GetRC());
    if (pHolder && pHolder->GetGLContext() == saved)
        AdoptExtensionTable(pHolder);
    else if (saved.GetRC())
        ARBHelper::Update(nullptr);
}

bool ResourceWarden::ClearOneResourceType(const GLResourceBasicInfo& record, GLResource* pWrapper, GLContext& current,
                                          const GLContext& saved, const ClearTarget& target)
{
    const bool bOnItsContext =
        current.GetRC() == record.hRC || MakeRecordContextCurrent(record, current, saved, target.hDC);
    // A wrapper whose GL name cannot be deleted here keeps its record, so that neither the name nor a
    // binding recorded for the wrapper outlives it.
    if (bOnItsContext && pWrapper && pWrapper->DeleteGLObject())
    {
        delete pWrapper;
        return true;
    }
    if (g_bDynamicLog)
    {
        LogScope scope("ResourceWarden::ClearOneResourceType");
        LOG_MESSAGE(scope, LOG_WARNING,
                    "Cannot clear resource. Maybe master context %x is using in another thread (size %lld KB)",
                    HandleValue(record.hRC), record.nSize);
    }
    return false;
}

// A context that a caller holds may be current on another thread, where WGL would refuse it or, worse,
// take it away from that thread. A failed switch deletes nothing: the names would be looked up in
// whatever context is current, and another context's objects deleted. Windows leaves no context
// current after a failed wglMakeCurrent, so the pass then puts its saved context back.
bool ResourceWarden::MakeRecordContextCurrent(const GLResourceBasicInfo& record, GLContext& current,
                                              const GLContext& saved, HDC hTargetDC)
{
    // The context that was current here when the pass began is held by this very caller: going back
    // to it takes it from no other thread.
    if (record.hRC != saved.GetRC() && IsContextBusy(GLContext(record.hRC, record.hDC)))
        return false;
    HDC hDC = record.hDC;
    if (hTargetDC)
    {
        ARBHelper::Update(nullptr);
        hDC = hTargetDC;
    }
    if (!wglMakeCurrent(hDC, record.hRC))
    {
        const DWORD dwError = GetLastError();
        LogScope scope("ResourceWarden::ClearOneResourceType");
        LOG_MESSAGE(scope, LOG_WARNING, "Cannot make context %x current (LastError = %lu)", HandleValue(record.hRC),
                    dwError);
        current = GLContext();
        return false;
    }
    current = GLContext(record.hRC, hDC);
    return true;
}

// The first list that knows the context decides; the device context is not compared.
bool ResourceWarden::IsContextBusy(const GLContext& context) const
{
    const HGLRC hRC = context.GetRC();
    const BaseContextState* pRecord = FindByRenderingContext(m_contexts, hRC);
    if (!pRecord)
        pRecord = FindByRenderingContext(m_sharedContexts, hRC);
    if (!pRecord)
        pRecord = FindByRenderingContext(m_externalContexts, hRC);
    return pRecord && pRecord->IsUsed();
}

void STDMETHODCALLTYPE ResourceWarden::ClearUnusedResourcesFromCache(IGLContext* pContext, int nKinds) noexcept
{
    LogScope scope("ResourceWarden::ClearUnusedResourcesFromCache");
    CriticalSectionGuard guard(m_lock);
    GLContextHolder* pHolder = HolderOf(pContext);
    if (pHolder)
        AdoptExtensionTable(pHolder);
    unsigned nMask = 0;
    if (nKinds & RESOURCE_KIND_TEXTURES)
        nMask |= ResourceCache::RESOURCE_TYPE_TEXTURES;
    if (nKinds & RESOURCE_KIND_RENDER_BUFFERS)
        nMask |= ResourceCache::RESOURCE_TYPE_RENDER_BUFFERS;
    if (nKinds & RESOURCE_KIND_BUFFERS)
        nMask |= ResourceCache::RESOURCE_TYPE_BUFFERS;
    FinalClearAllResourceStrategy everything;
    ClearResourceByStrategy(everything, ClearTarget{pHolder, nullptr}, nMask);
}

void ResourceWarden::ClearResourcesOfContext(GLContextHolder* pHolder)
{
    if (!pHolder)
        return;
    ClearResourceByContextStrategy ofContext(pHolder);
    ClearResourceByStrategy(ofContext, ClearTarget{nullptr, nullptr}, kAllKinds);
}

// Free holds m_lock; see ClearListByStrategy.
void ResourceWarden::ClearCacheForTeardown(const ClearTarget& target)
{
    FinalClearAllResourceStrategy everything;
    m_cache.ForEachList(static_cast<BYTE>(kAllKinds), [&](auto& list) { ClearListByStrategy(list, everything, target); });
}
