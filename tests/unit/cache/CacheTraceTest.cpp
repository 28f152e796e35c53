// The cache in the trace: each request a slice whether or not the log is on, and counts that are the
// manager's own: each hit, on either road (the quick one on the context's own lock, taken while logging
// is off, and the one under the manager's lock, which logging always takes), each object made and each
// eviction is one count.
#include "CacheFixture.h"

#include "support/RecordedTimeline.h"
#include "support/ScopedDynamicLog.h"
#include "support/ScopedDynamicTrace.h"

#include <numeric>

namespace
{
class CacheTraceTest : public CacheTest
{
};

LONG Sum(const LONG* anCounts, int nCount)
{
    return std::accumulate(anCounts, anCounts + nCount, 0L);
}

TEST_F(CacheTraceTest, HitsMissesAndEvictionsOnEitherRoadAreTheStatisticsOwn)
{
    const ScopedDynamicTrace trace(true);
    LONG nHits = 0;
    LONG nMisses = 0;
    LONG nEvictions = 0;
    for (const bool bLog : {false, true})
    {
        SCOPED_TRACE(bLog ? "logging" : "not logging");
        const ScopedDynamicLog log(bLog);
        NewManager();
        SetNow(100000);
        IGLContext* pContext = NewContext();
        for (int i = 0; i < 3; ++i)
            Release(Texture(pContext, "traced", 16, 16));
        // A minute later the next request's age pass evicts the idle texture.
        SetNow(170000);
        Release(Texture(pContext, "later", 16, 16));
        m_pWarden->ReleaseSharedContext(pContext);
        m_pWarden->Free();
        const ResourceWardenStatistics statistics = Statistics();
        EXPECT_EQ(statistics.anReused[WARDEN_KIND_TEXTURES], 2);
        EXPECT_GT(statistics.anEvicted[WARDEN_EVICTED_BY_AGE], 0);
        nHits += Sum(statistics.anReused, WARDEN_KIND_COUNT);
        nMisses += Sum(statistics.anMade, WARDEN_KIND_COUNT);
        nEvictions += Sum(statistics.anEvicted, WARDEN_EVICTION_COUNT);
    }
    TraceTimeline timeline = RecordedTimeline(g_traceRecorder);
    EXPECT_EQ(timeline.SlicesNamed("ResourceWarden::CreateTexture"), 2 * 4);
    EXPECT_EQ(timeline.counters["cache hits"].back(), nHits);
    EXPECT_EQ(timeline.counters["cache misses"].back(), nMisses);
    EXPECT_EQ(timeline.counters["cache evictions"].back(), nEvictions);
}
} // namespace
