// Requests on several threads, each on a context of its own, racing the work that spans contexts
// (CacheRace) on the simulated driver, with the cache's invariants checked around every operation of
// every thread; after the last release nothing of the manager's may be alive on the driver. Every
// context the race is handed has a witness in its share group, so that a GL name the manager lost
// track of outlives the manager and is counted.
#include "CacheRace.h"
#include "ReliabilityFixture.h"

#include "support/ScopedRegistryValue.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
constexpr int kWorkers = 6;
constexpr int kTurns = 120;

class CacheRaceTest : public ReliabilityTest
{
protected:
    // A budget small enough for one texture to pass it without the driver holding storage of that size.
    void SetUp() override
    {
        ReliabilityTest::SetUp();
        m_pWarden.reset();
        const ScopedRegistryValue budget("CacheBudgetKB", "8192");
        ASSERT_TRUE(budget.IsSet());
        MakeManager();
    }
};

TEST_F(CacheRaceTest, HitsOnEveryContextRaceThePassesTheClearsAndFreeWithoutLosingAnObject)
{
    std::vector<IGLContext*> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(NewContext());
    IGLContext* pSpanning = NewContext();
    ASSERT_TRUE(pSpanning && std::count(workers.begin(), workers.end(), nullptr) == 0);
    wglMakeCurrent(nullptr, nullptr);

    std::atomic<int> nWitnesses{0};
    CacheRace race(*m_pWarden, m_window.DeviceContext(), [&](IGLContext* pContext) {
        const HGLRC hWitness = wglCreateContext(m_window.DeviceContext());
        nWitnesses += hWitness != nullptr;
        wglShareLists(ContextOf(pContext), hWitness);
    });
    EXPECT_EQ(race.Run(workers, pSpanning, kTurns), "");
    EXPECT_TRUE(CacheIsConsistent());
    EXPECT_TRUE(NothingLiveAfterLastRelease(nullptr, nWitnesses));
}
} // namespace
