// The reliability group's fixture on the simulated driver: a manager of the test's own (from
// ManagerTest), contexts it makes, a request of every kind that must succeed afterwards, and the
// teardown check that no GL object outlived the manager's last reference. A share group's objects die
// with its last context, so each of the manager's contexts shares its names with a witness context of
// the test's, which outlives the manager: a GL object the manager never deleted is still there to be
// counted.
#pragma once

#include "ReliabilityShared.h"
#include "support/ManagerTest.h"

#include <string>

class ReliabilityTest : public ManagerTest
{
protected:
    // A context of the manager's own, current on this thread, with a witness in its share group.
    IGLContext* NewContext();

    // A texture, a buffer, a query and a program made on the context and given back, with the cache
    // consistent before and after.
    ::testing::AssertionResult ManagerStillWorks(IGLContext* pContext);

    // The manager's invariant check as an assertion.
    ::testing::AssertionResult CacheIsConsistent();

    // Gives the context back, drops the manager's last reference and counts what is still alive on
    // the driver: nothing may be, but the witnesses and the plug-in's own contexts made with
    // MakeCurrentContext.
    ::testing::AssertionResult NothingLiveAfterLastRelease(IGLContext* pContext, int nPluginContexts = 0);

private:
    int m_nWitnesses = 0;
};
