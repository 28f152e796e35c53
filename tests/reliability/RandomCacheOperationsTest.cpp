// A seeded pseudo-random walk through the cache's operations on the simulated driver (CacheWalk, which
// the cache fuzz target drives from its input's bytes): requests of every kind with arguments drawn
// from valid and invalid values, give-backs, evictions, render targets and read-backs over a few
// contexts, with the cache's invariants checked after every step and nothing alive on the driver after
// the last release. The seed is printed; WARDEN_SEED replays one.
#include "CacheWalk.h"
#include "ReliabilityFixture.h"
#include "SeededChoices.h"

#include "support/LogCapture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace
{
constexpr int kSteps = 5000;
constexpr int kContexts = 3;

unsigned SeedOfThisRun()
{
    if (const char* pszSeed = std::getenv("WARDEN_SEED"))
        return static_cast<unsigned>(std::strtoul(pszSeed, nullptr, 10));
    return std::random_device()() ^ GetTickCount();
}

class RandomCacheOperationsTest : public ReliabilityTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RandomCacheOperationsTest, InvariantsHoldAfterEveryStepAndNothingOutlivesTheManager)
{
    const unsigned nSeed = SeedOfThisRun();
    SeededChoices choices(nSeed);
    std::unique_ptr<LogCapture> pLog;
    if (GetParam())
        pLog = std::make_unique<LogCapture>();
    std::printf("seed %u, %d steps, logging %s\n", nSeed, kSteps, GetParam() ? "on" : "off");

    CacheWalk walk(*m_pWarden, choices);
    for (int i = 0; i < kContexts; ++i)
    {
        IGLContext* pContext = NewContext();
        ASSERT_NE(pContext, nullptr);
        walk.AddContext(pContext);
    }
    for (int nStep = 0; nStep < kSteps; ++nStep)
    {
        const std::string what = walk.Step();
        ASSERT_TRUE(CacheIsConsistent()) << "after step " << nStep << ": " << what << " (seed " << nSeed << ")";
        ASSERT_EQ(walk.Failure(), "") << "at step " << nStep << ": " << what << " (seed " << nSeed << ")";
    }
    EXPECT_TRUE(ManagerStillWorks(walk.Context(0)));
    walk.GiveBackAll();
    EXPECT_EQ(walk.Failure(), "") << "giving everything back (seed " << nSeed << ")";
    ASSERT_TRUE(CacheIsConsistent());
    walk.ReleaseContexts();
    wglMakeCurrent(nullptr, nullptr);
    m_pWarden->Free();
    EXPECT_TRUE(CacheIsConsistent());
    EXPECT_TRUE(NothingLiveAfterLastRelease(nullptr)) << "seed " << nSeed;
}

INSTANTIATE_TEST_SUITE_P(Logging, RandomCacheOperationsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });
} // namespace
