// Requests on sixteen threads, each on a context of its own, racing the work that spans contexts
// (CacheRace) on Mesa, through a manager of the test's own with the cache's invariants checked around
// every operation of every thread; at the end the last reference goes to 0 and no invisible window is
// left.
#include "CacheRace.h"

#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "platform/ModuleInstance.h"
#include "support/InvisibleWindows.h"
#include "support/ManyContexts.h"
#include "support/RealGLTest.h"
#include "support/ScopedRegistryValue.h"

#include <memory>
#include <vector>

namespace
{
constexpr int kWorkers = 16;
constexpr int kTurns = 36;

class CacheRaceRealTest : public RealGLTest
{
protected:
    // A budget small enough for one texture to pass it without taking much of this process's memory.
    void SetUp() override
    {
        // The workers' contexts and the spanning thread's are current together.
        if (!DriverKeepsOrTestSkips(kWorkers + 1, ContextUse::AllCurrentAtOnceOnThreadsOfTheirOwn))
            return;
        RealGLTest::SetUp();
        // DllMain never runs in a test executable; the window class is registered with this module.
        g_hInstance = GetModuleHandleA(nullptr);
        const ScopedRegistryValue budget("CacheBudgetKB", "8192");
        ASSERT_TRUE(budget.IsSet());
        m_pWarden = std::make_unique<ResourceWarden>(m_invisibleWindow);
        m_pWarden->AddRef();
    }

    void TearDown() override
    {
        wglMakeCurrent(nullptr, nullptr);
        m_pWarden.reset();
        RealGLTest::TearDown();
    }

    IGLContext* NewContext()
    {
        IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
        EXPECT_NE(pContext, nullptr);
        return pContext;
    }

    InvisibleWindow m_invisibleWindow;
    std::unique_ptr<ResourceWarden> m_pWarden;
};

TEST_F(CacheRaceRealTest, HitsOnSixteenContextsRaceThePassesTheClearsAndFree)
{
    std::vector<IGLContext*> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(NewContext());
    IGLContext* pSpanning = NewContext();
    ASSERT_FALSE(HasFailure());
    wglMakeCurrent(nullptr, nullptr);

    CacheRace race(*m_pWarden, m_window.DeviceContext(), nullptr);
    EXPECT_EQ(race.Run(workers, pSpanning, kTurns), "");
    EXPECT_EQ(m_pWarden->CheckCacheInvariants(), "");
    EXPECT_EQ(m_pWarden->Release(), 0u);
    EXPECT_TRUE(FindInvisibleWindows().empty()) << "a context of the manager's survived";
}
} // namespace
