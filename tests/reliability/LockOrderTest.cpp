// The checking build's lock order: waiting for a lock while holding one that comes later in the order
// ends the process with both named; the order itself, re-entry, locks of one rank and a try that does
// not wait are let through. Work that runs only under a lock ends the process when called without it.
#include "Common/OpenGLHelpers/cache/ResourceCache.h"
#include "platform/CriticalSectionGuard.h"

#include <gtest/gtest.h>

namespace
{
struct Locks
{
    CriticalSection hostContext{0, LockRank::HostContext, "a host context's lock"};
    CriticalSection manager{0, LockRank::Manager, "the resource manager's lock"};
    CriticalSection part{0, LockRank::ContextPart, "a context's part of the cache"};
    CriticalSection otherPart{0, LockRank::ContextPart, "another context's part of the cache"};
    CriticalSection log{0, LockRank::Logger, "the log"};
};

TEST(LockOrderTest, TheChecksAreOnInThisBuild)
{
    EXPECT_TRUE(LockOrder::AreChecksOn());
}

TEST(LockOrderTest, WaitingForAnEarlierLockEndsTheProcessNamingBoth)
{
    Locks locks;
    EXPECT_DEATH(
        {
            CriticalSectionGuard part(locks.part);
            CriticalSectionGuard manager(locks.manager);
        },
        "Lock order broken: the resource manager's lock waited for while holding a context's part of the cache");
    EXPECT_DEATH(
        {
            CriticalSectionGuard manager(locks.manager);
            CriticalSectionGuard log(locks.log);
            CriticalSectionGuard hostContext(locks.hostContext);
        },
        "Lock order broken: a host context's lock waited for while holding");
}

TEST(LockOrderTest, TheOrderReentryOneRankAndTriesAreLetThrough)
{
    Locks locks;
    {
        CriticalSectionGuard hostContext(locks.hostContext);
        CriticalSectionGuard manager(locks.manager);
        CriticalSectionGuard part(locks.part);
        CriticalSectionGuard otherPart(locks.otherPart);
        CriticalSectionGuard managerAgain(locks.manager);
        CriticalSectionGuard log(locks.log);
        EXPECT_TRUE(locks.hostContext.TryEnter());
        locks.hostContext.Leave();
    }
    // Let go of in another order than taken, the locks leave no trace: the order starts afresh.
    locks.manager.Enter();
    locks.part.Enter();
    locks.manager.Leave();
    locks.part.Leave();
    CriticalSectionGuard hostContext(locks.hostContext);
    CriticalSectionGuard manager(locks.manager);
}
TEST(LockOrderTest, WorkUnderALockEndsTheProcessWithoutItNamingBoth)
{
    Locks locks;
    ResourceCache cache(locks.manager);
    EXPECT_DEATH(cache.OwnerOf<ResourceCache::TextureData>(nullptr),
                 "Lock not held: ResourceCache::OwnerOf runs only under the resource manager's lock");
    EXPECT_DEATH(cache.ExpectEveryPart("a pass"), "Lock not held: a pass runs only under every context's part");
    CriticalSectionGuard manager(locks.manager);
    EXPECT_EQ(cache.OwnerOf<ResourceCache::TextureData>(nullptr), nullptr);
    ResourceCache::AllContexts every(cache);
    cache.ExpectEveryPart("a pass");
}
} // namespace
