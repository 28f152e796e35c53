// A host that runs for days on Mesa, through Warden.dll loaded as a plug-in loads it: thousands of host
// contexts made one after another, each named to GetSharedContext or lent through the external-context
// operations, used with a texture and a buffer, given back and deleted, while the plug-in keeps its
// manager. Every turn must succeed, and past the first few hundred turns neither the committed private
// memory nor the memory in use in the heaps may grow by as much as a kilobyte a context.
#include "HiddenGLWindow.h"
#include "support/CommittedMemory.h"
#include "support/HostContextTurns.h"
#include "support/ManyContexts.h"
#include "support/PluginTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
constexpr int kTurns = 3000;
// By then the manager keeps all it will keep: its free made contexts up to their bound, the parts of
// the cache it reuses, and the driver its own high-water marks.
constexpr int kSettledAfter = 500;
constexpr SIZE_T kMostGrowthPerContext = 1024;
// The contexts a named turn leaves alive: the manager keeps up to 64 of those it made for the hosts'
// deleted contexts, free, until its age pass; with the host's and the one in use, that many exist at
// once.
constexpr int kContextsOfNamedTurns = 64 + 2;

class ContextChurnRealTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PluginTest::SetUp());
        ASSERT_TRUE(m_hostWindow.Create());
    }

    // Runs kTurns turns of the road (a HostContextTurns member) and checks the memory past the first
    // kSettledAfter.
    void Churn(const char* pszRoad, std::string (HostContextTurns::*turn)())
    {
        HostContextTurns turns(*m_pWarden, m_hostWindow.DeviceContext());
        SIZE_T nCommitted = 0, nLiveHeap = 0;
        const DWORD dwStart = GetTickCount();
        for (int nTurn = 1; nTurn <= kTurns; ++nTurn)
        {
            const std::string failure = (turns.*turn)();
            ASSERT_EQ(failure, "") << pszRoad << ", turn " << nTurn;
            if (nTurn == kSettledAfter)
            {
                nCommitted = CommittedPrivateMemory();
                nLiveHeap = LiveHeapBytes();
            }
        }
        const long long nCommittedGrowth = static_cast<long long>(CommittedPrivateMemory()) - nCommitted;
        const long long nLiveGrowth = static_cast<long long>(LiveHeapBytes()) - nLiveHeap;
        const int nMeasured = kTurns - kSettledAfter;
        std::printf("%s: %d turns in %lu ms; over the last %d, committed %+lld KB, in use in the heaps %+lld KB\n",
                    pszRoad, kTurns, GetTickCount() - dwStart, nMeasured, nCommittedGrowth / 1024, nLiveGrowth / 1024);
        const long long nAllowed = static_cast<long long>(kMostGrowthPerContext) * nMeasured;
        EXPECT_LT(nCommittedGrowth, nAllowed) << pszRoad << ": committed private memory grew";
        EXPECT_LT(nLiveGrowth, nAllowed) << pszRoad << ": memory in use in the heaps grew";
    }

    // The host's window; its contexts are made and deleted by the turns themselves.
    HiddenGLWindow m_hostWindow;
};

TEST_F(ContextChurnRealTest, HostContextsNamedOneAfterAnotherLeaveNothingBehind)
{
    if (!DriverKeepsOrTestSkips(kContextsOfNamedTurns, ContextUse::CurrentInTurnOnOneThread))
        return;
    Churn("named to GetSharedContext", &HostContextTurns::Named);
}

TEST_F(ContextChurnRealTest, HostContextsLentOneAfterAnotherLeaveNothingBehind)
{
    Churn("lent as external contexts", &HostContextTurns::Lent);
}
} // namespace
