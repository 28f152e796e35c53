// The resource cache's budget: sized once, from the card's memory as the first initialised holder
// reports it, and enforced by the trim that every request and release runs. The trim is looked for
// without a lock, and runs only when something is due: the cache is over its budget, an idle object is
// old enough for the age pass, or the free-memory figure is to be read again (at most once per age
// interval).
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include "Common/OpenGLHelpers/manager/CacheOperation.h"
#include "Common/OpenGLHelpers/cache/ClearResourceStrategy.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// The share is a single-precision constant multiplied in double precision, so 1000000 KB free gives
// 300000 KB and not 299999.
constexpr float kFreeMemoryShare = 0.3f;
constexpr double kTotalMemoryShare = 0.25;
constexpr int kFallbackCacheSizeKB = 131072;
// Idle objects live in this 32-bit process's address space too wherever the driver keeps texture
// memory on the host (zink over lavapipe reports 2 GB of "video memory" there): a budget derived from
// gigabytes would leave the process no room to make them. Sixteen threads past the budget on zink ran
// clean at 320 MB and ran out of memory at 384 MB.
constexpr long long kMaxCacheSizeKB = 327680;
// Below this much free video memory every idle texture, render buffer and buffer object goes.
constexpr int kLowFreeMemoryKB = 80000;
} // namespace

void ResourceWarden::InitCacheSize(GLContextHolder* pHolder)
{
    CacheOperation operation(*this, "ResourceWarden::InitCacheSize");
    if (!pHolder)
        return;
    const LogScope& scope = operation.Scope();

    long long nMaxKB = m_cache.GetMaxSize();
    int nFreeKB = -1;
    if (pHolder->GetAvailableVideoMemory(&nFreeKB))
        nMaxKB = static_cast<long long>(nFreeKB * static_cast<double>(kFreeMemoryShare));
    LOG_MESSAGE(scope, LOG_INFO, "FreeMemory is %d KB, cache size is %lld KB", nFreeKB, nMaxKB);

    const int nTotalKB = pHolder->GetTotalVideoMemory();
    if (nMaxKB < 0 && nTotalKB > 0)
        nMaxKB = static_cast<long long>(nTotalKB * kTotalMemoryShare);
    LOG_MESSAGE(scope, LOG_INFO, "TotalMemory is %d KB, cache size is %lld KB", nTotalKB, nMaxKB);

    if (nMaxKB < 0)
        nMaxKB = kFallbackCacheSizeKB;
    nMaxKB = std::min<long long>(nMaxKB, kMaxCacheSizeKB);
    if (m_nBudgetSettingKB >= 0)
    {
        nMaxKB = m_nBudgetSettingKB;
        LOG_MESSAGE(scope, LOG_INFO, "Cache size is set to %lld KB by CacheBudgetKB", nMaxKB);
    }
    LOG_MESSAGE(scope, LOG_INFO, "Cache size is %lld KB", nMaxKB);
    m_cache.SetMaxSize(nMaxKB);
}

long long ResourceWarden::ReadBudgetSetting()
{
    char szValue[260] = {};
    if (!ReadRegistrySetting("CacheBudgetKB", szValue))
        return -1;
    char* pszEnd = nullptr;
    const long long nKB = std::strtoll(szValue, &pszEnd, 10);
    // Charged sizes are signed 32-bit kilobytes.
    return pszEnd != szValue && *pszEnd == '\0' && nKB >= 0 && nKB <= 0x7FFFFFFF ? nKB : -1;
}

bool ResourceWarden::IsTrimDue(const GLContextHolder* pHolder, DWORD dwNow) const
{
    return m_cache.IsTrimDue(dwNow, pHolder && pHolder->ReportsFreeMemory());
}

void ResourceWarden::TrimIfDue(CacheOperation& operation, GLContextHolder* pHolder, DWORD dwNow)
{
    if (!IsTrimDue(pHolder, dwNow))
        return;
    operation.LockManager();
    TrimCache(pHolder);
}

void ResourceWarden::TrimCache(GLContextHolder* pHolder)
{
    const DWORD dwNow = m_cache.Now();
    const bool bReadsFreeMemory = pHolder && pHolder->ReportsFreeMemory();
    if (!m_cache.IsTrimDue(dwNow, bReadsFreeMemory))
        return;
    const ClearTarget target = {nullptr};
    if (m_cache.IsOverflow())
    {
        PrintMemoryInfo();
        ClearUnusedResourceMRUStrategy byBudget(m_cache);
        ClearResourceByStrategy(byBudget, target, ResourceCache::RESOURCE_TYPE_TRIMMED);
    }
    if (m_cache.IsAgeDue(dwNow))
    {
        ClearResourceByTimeStrategy byAge(m_cache);
        ClearResourceByStrategy(byAge, target, ResourceCache::RESOURCE_TYPE_TRIMMED);
        RetireAgedContexts(dwNow);
    }

    int nFreeKB = 0;
    if (bReadsFreeMemory && m_cache.TakeFreeMemoryTurn(dwNow) && pHolder->GetAvailableVideoMemory(&nFreeKB) &&
        nFreeKB < kLowFreeMemoryKB)
    {
        PrintMemoryInfo();
        ClearUnusedResourcesFromCache(pHolder, ResourceCache::RESOURCE_TYPE_ALL);
    }
}

void ResourceWarden::PrintMemoryInfo()
{
    if (!g_bDynamicLog)
        return;
    CacheOperation operation(*this, "ResourceWarden::PrintMemoryInfo");
    const LogScope& scope = operation.Scope();
    LOG_MESSAGE(scope, LOG_INFO, "Current cache size = %lld, Max cache size = %lld", m_cache.GetSize(), m_cache.GetMaxSize());
    LOG_MESSAGE(scope, LOG_INFO, "Texture using Memory = %lld KB, Count = %d", m_cache.SumOfSizes<TextureData>(),
                m_cache.Count<TextureData>());
    LOG_MESSAGE(scope, LOG_INFO, "Render Buffer using Memory = %lld KB, Count = %d",
                m_cache.SumOfSizes<RenderBufferData>(), m_cache.Count<RenderBufferData>());
    LOG_MESSAGE(scope, LOG_INFO, "Buffer using Memory = %lld KB, Count = %d", m_cache.SumOfSizes<BufferData>(),
                m_cache.Count<BufferData>());
}
