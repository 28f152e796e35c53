// Eviction: the passes of a strategy over the cache lists, the deletion of one cached object on the
// context that made it, and the operations that clear the cache by kind, by context and at teardown.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include "Common/OpenGLHelpers/manager/CacheOperation.h"
#include "Common/OpenGLHelpers/cache/ClearResourceStrategy.h"
#include "Common/OpenGLHelpers/holder/ContextSwitch.h"
#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "Common/OpenGLHelpers/manager/LogHandle.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <optional>
#include <type_traits>

// The switch that saved the context current when a pass began, and the one current now; both read at
// the pass's first deletion, so that a pass with nothing to delete makes no WGL call.
struct ResourceWarden::ClearPass
{
    std::optional<ContextSwitch> contextSwitch;
    GLContext current;

    void Start()
    {
        if (contextSwitch)
            return;
        contextSwitch.emplace();
        current = contextSwitch->Saved();
    }
};

void ResourceWarden::ClearResourceByStrategy(BaseClearResourceStrategy& strategy, const ClearTarget& target,
                                             unsigned nMask)
{
    CacheOperation operation(*this, nullptr);
    ResourceCache::AllContexts locked(m_cache);
    // A texture whose detach waited on a context no thread has current now is idle for this pass.
    m_cache.ForEachContext([this](ContextCache& context) { RunDeferredDetaches(context); });
    ClearKindsByStrategy(strategy, target, nMask);
    m_cache.RecomputeAgeDue(m_cache.Now());
}

// A part the clear emptied goes, so that later passes cost what the contexts with objects cost; the
// context's next request files it a part again. Only a clear the plug-in asked for does so: one run
// from inside a request (its retry) clears under a part the request is filling. No other thread is
// inside a part while this one holds every part lock; this thread's own frame keeps its part.
void ResourceWarden::RetireEmptyParts()
{
    if (!m_lock.IsHeldOnceByThisThread())
        return;
    ResourceCache::AllContexts locked(m_cache);
    m_cache.RetireEmptyContexts(static_cast<const ContextCache*>(m_frameContexts.Get()));
}

void ResourceWarden::ClearKindsByStrategy(BaseClearResourceStrategy& strategy, const ClearTarget& target,
                                          unsigned nMask)
{
    m_cache.ExpectEveryPart("ResourceWarden::ClearKindsByStrategy");
    ResourceCache::ForEachKind(static_cast<BYTE>(nMask), [&](auto* pKind) {
        ClearKindByStrategy<std::remove_pointer_t<decltype(pKind)>>(strategy, target);
    });
}

// A pass visits the records of every context in the order of one list of them all, by creation, and
// makes another context current only when the next record to delete was made on another context than
// the last one; it puts the saved context back once at its end. It keeps no guard or scope open across
// its driver calls: teardown runs it under a fault guard that jumps over destructors, with m_lock and
// every part lock held by Free. Each walk keeps its next candidate before deleting one: deleting
// a record moves no other.
template <typename Record>
void ResourceWarden::ClearKindByStrategy(BaseClearResourceStrategy& strategy, const ClearTarget& target)
{
    ClearPass pass;
    strategy.Prepare();
    m_cache.Walk<Record>(
        strategy.GetWalk(), [&strategy](const Record& record) { return strategy.NeedClearResource(&record); },
        [&strategy] { return strategy.CanContinue(); },
        [&](ContextCache& context, ResourceCacheList<Record>& list, typename ResourceCacheList<Record>::Position candidate) {
            ClearCandidate(context, list, candidate, strategy, pass, target);
        });
    if (pass.contextSwitch && pass.contextSwitch->HasSwitched())
        pass.contextSwitch->Restore();
}

template <typename Record>
void ResourceWarden::ClearCandidate(ContextCache& context, ResourceCacheList<Record>& list,
                                    typename ResourceCacheList<Record>::Position position,
                                    BaseClearResourceStrategy& strategy, ClearPass& pass, const ClearTarget& target)
{
    const Record& record = *position;
    if (!strategy.NeedClearResource(&record))
        return;
    pass.Start();
    bool bCleared = false;
    auto clear = [&] { bCleared = DeleteCachedObject(record, record.Resource(), pass, target); };
    const bool bRan = target.bTeardown ? RunDeletionGuarded(clear) : (clear(), true);
    // An object whose deletion faulted keeps its record, and what is current may be anything now.
    if (!bRan)
    {
        pass.current = GLContext();
        return;
    }
    if (bCleared)
    {
        m_cache.Remove(context, list, position);
        m_statistics.CountEviction(strategy.EvictionReason());
        return;
    }
    LogScope scope("ResourceWarden::ClearResourceByStrategy");
    LOG_MESSAGE(scope, LOG_WARNING, "Cannot release resoure by %s", strategy.GetName());
}

bool ResourceWarden::DeleteCachedObject(const GLResourceBasicInfo& record, GLResource* pWrapper, ClearPass& pass,
                                          const ClearTarget& target)
{
    const bool bOnItsContext = pass.current.GetRC() == record.hRC || MakeRecordContextCurrent(record, pass, target.hDC);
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
                    LogHandle(record.hRC), record.nSize);
    }
    return false;
}

// A context that a caller holds may be current on another thread, where WGL would refuse it or, worse,
// take it away from that thread. A failed switch deletes nothing: the names would be looked up in
// whatever context is current, and another context's objects deleted. Windows leaves no context
// current after a failed wglMakeCurrent, so the pass then puts its saved context back.
bool ResourceWarden::MakeRecordContextCurrent(const GLResourceBasicInfo& record, ClearPass& pass, HDC hTargetDC)
{
    // The context that was current here when the pass began is held by this very caller: going back
    // to it takes it from no other thread.
    if (record.hRC != pass.contextSwitch->Saved().GetRC() && m_contexts.IsBusy(record.hRC))
        return false;
    // A context can be current only on a device context of its own pixel format: first its own; at
    // teardown, where the host's window may be gone with its device context, the library's next.
    HDC hDC = record.hDC;
    bool bMade = pass.contextSwitch->ToNotCurrent(GLContext(record.hRC, hDC));
    if (!bMade && hTargetDC && hTargetDC != hDC)
    {
        hDC = hTargetDC;
        bMade = pass.contextSwitch->ToNotCurrent(GLContext(record.hRC, hDC));
    }
    if (!bMade)
    {
        const DWORD dwError = GetLastError();
        LogScope scope("ResourceWarden::ClearOneResourceType");
        LOG_MESSAGE(scope, LOG_WARNING, "Cannot make context %x current (LastError = %lu)", LogHandle(record.hRC),
                    dwError);
        pass.current = GLContext();
        return false;
    }
    pass.current = GLContext(record.hRC, hDC);
    return true;
}

void STDMETHODCALLTYPE ResourceWarden::ClearUnusedResourcesFromCache(IGLContext* pContext, int nKinds) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::ClearUnusedResourcesFromCache");
    GLContextHolder* pHolder = HolderOf(pContext);
    operation.SetHolder(pHolder);
    unsigned nMask = 0;
    if (nKinds & RESOURCE_KIND_TEXTURES)
        nMask |= ResourceCache::RESOURCE_TYPE_TEXTURES;
    if (nKinds & RESOURCE_KIND_RENDER_BUFFERS)
        nMask |= ResourceCache::RESOURCE_TYPE_RENDER_BUFFERS;
    if (nKinds & RESOURCE_KIND_BUFFERS)
        nMask |= ResourceCache::RESOURCE_TYPE_BUFFERS;
    FinalClearAllResourceStrategy everything;
    ClearResourceByStrategy(everything, ClearTarget{nullptr}, nMask);
    RetireEmptyParts();
}

void ResourceWarden::ClearResourcesOfContext(GLContextHolder* pHolder)
{
    if (!pHolder)
        return;
    ClearResourceByContextStrategy ofContext(pHolder);
    ClearResourceByStrategy(ofContext, ClearTarget{nullptr}, ResourceCache::RESOURCE_TYPE_ALL);
}

// Free holds m_lock; see ClearListByStrategy.
void ResourceWarden::ClearCacheForTeardown(const ClearTarget& target)
{
    FinalClearAllResourceStrategy everything;
    ClearKindsByStrategy(everything, target, ResourceCache::RESOURCE_TYPE_ALL);
}
