// The statistics interface of the resource manager.
#include "Common/OpenGLHelpers/manager/CacheStatistics.h"

#include "platform/CriticalSectionGuard.h"

#include <algorithm>

// Fills a whole answer in a local structure under the owner's lock and copies it to the caller in
// one step at the end. Identity and reference counting are passed to the owner, so this object has
// no lifetime of its own. Totals of what was made and evicted are kept here, while reuses and the
// handed-out and idle figures are gathered from the cache for each answer.
CacheStatistics::CacheStatistics(IUnknown& owner, const CriticalSection& lock, ResourceCache& cache)
    : m_owner(owner), m_lock(lock), m_cache(cache)
{
}

HRESULT STDMETHODCALLTYPE CacheStatistics::QueryInterface(REFIID riid, void** ppv) noexcept
{
    return m_owner.QueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE CacheStatistics::AddRef() noexcept
{
    return m_owner.AddRef();
}

ULONG STDMETHODCALLTYPE CacheStatistics::Release() noexcept
{
    return m_owner.Release();
}

bool STDMETHODCALLTYPE CacheStatistics::GetStatistics(ResourceWardenStatistics* pStatistics) noexcept
{
    // A structure smaller than the one known here is refused before anything is written; a larger
    // one is accepted, and its nStructBytes comes back as the size filled.
    if (!pStatistics || pStatistics->nStructBytes < static_cast<int>(sizeof(ResourceWardenStatistics)))
        return false;
    CriticalSectionGuard guard(m_lock);
    ResourceWardenStatistics statistics = {};
    statistics.nStructBytes = sizeof(statistics);
    std::copy(m_anMade, m_anMade + WARDEN_KIND_COUNT, statistics.anMade);
    std::copy(m_anEvicted, m_anEvicted + WARDEN_EVICTION_COUNT, statistics.anEvicted);
    CountContexts(statistics);
    statistics.nChargedKilobytes = m_cache.GetSize();
    statistics.nBudgetKilobytes = m_cache.GetMaxSize();
    *pStatistics = statistics;
    return true;
}

void CacheStatistics::CountContexts(ResourceWardenStatistics& statistics)
{
    ResourceCache::AllContexts locked(m_cache);
    // Added once for each kind, outside the walk over the contexts, so that it is not multiplied
    // by their number.
    for (int nKind = 0; nKind < WARDEN_KIND_COUNT; ++nKind)
        statistics.anReused[nKind] += m_cache.RetiredReused(static_cast<WardenObjectKind>(nKind));
    m_cache.ForEachContext([&statistics](ContextCache& context) {
        for (int nKind = 0; nKind < WARDEN_KIND_COUNT; ++nKind)
            statistics.anReused[nKind] += context.Reused(static_cast<WardenObjectKind>(nKind));
        context.ForEachList(ResourceCache::RESOURCE_TYPE_ALL, [&statistics](const auto& list) {
            list.ForEach([&statistics](const auto& record) {
                // Three textures with nRef 2, 0 and 1 add 2 to the handed-out count and 1 to the
                // idle one: records are counted, not references.
                ++(record.nRef ? statistics.anHandedOut : statistics.anIdle)[KindOf(record)];
            });
        });
    });
}
