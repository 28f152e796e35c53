// The resource cache's budget: sized once, from the card's memory as the first initialised holder
// reports it.
#include "Common/OpenGLHelpers/ResourceWarden.h"

#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "log/CriticalSectionGuard.h"
#include "log/LogMessage.h"

namespace
{
// The share is a single-precision constant multiplied in double precision, so 1000000 KB free gives
// 300000 KB and not 299999.
constexpr float kFreeMemoryShare = 0.3f;
constexpr double kTotalMemoryShare = 0.25;
constexpr int kFallbackCacheSizeKB = 131072;
} // namespace

void ResourceWarden::InitCacheSize(GLContextHolder* pHolder)
{
    CriticalSectionGuard guard(m_lock);
    if (!pHolder)
        return;
    LogScope scope("ResourceWarden::InitCacheSize");

    int nFreeKB = -1;
    if (pHolder->GetAvailableVideoMemory(&nFreeKB))
        m_nMaxCacheSize = static_cast<int>(nFreeKB * static_cast<double>(kFreeMemoryShare));
    LOG_MESSAGE(scope, LOG_INFO, "FreeMemory is %d KB, cache size is %d KB", nFreeKB, m_nMaxCacheSize);

    const int nTotalKB = pHolder->GetTotalVideoMemory();
    if (m_nMaxCacheSize < 0 && nTotalKB > 0)
        m_nMaxCacheSize = static_cast<int>(nTotalKB * kTotalMemoryShare);
    LOG_MESSAGE(scope, LOG_INFO, "TotalMemory is %d KB, cache size is %d KB", nTotalKB, m_nMaxCacheSize);

    if (m_nMaxCacheSize < 0)
        m_nMaxCacheSize = kFallbackCacheSizeKB;
    LOG_MESSAGE(scope, LOG_INFO, "Cache size is %d KB", m_nMaxCacheSize);
}
