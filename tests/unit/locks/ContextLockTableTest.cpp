// The per-context lock table without GL: when a lock is made, kept and deleted, who may leave it, and
// a waiter that outlives the context's record.
#include "Common/OpenGLHelpers/manager/ContextLockTable.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

namespace
{
// Any distinct handle values serve: the table never calls WGL.
GLContext Context(UINT_PTR nValue)
{
    return GLContext(reinterpret_cast<HGLRC>(nValue), nullptr);
}

class ContextLockTableTest : public ::testing::Test
{
protected:
    // Runs after every test on this fixture, so each scenario also ends with a consistency check
    // of the table.
    void TearDown() override { EXPECT_EQ(m_table.CheckInvariants(), ""); }

    // Joins and enters, as LockExternalContext does.
    void Lock(const GLContext& context, bool bRegistered)
    {
        // Join and Enter are separate steps: the caller counts as a user before it can block. A
        // failed assertion here returns from this helper only, and the test goes on.
        const CriticalSection* pLock = m_table.Join(context, bRegistered);
        ASSERT_NE(pLock, nullptr);
        pLock->Enter();
    }

    ContextLockTable m_table;
};

TEST_F(ContextLockTableTest, LockOfARegisteredContextStaysUntilItsRecordIsRetired)
{
    const GLContext host = Context(0x10);
    Lock(host, true);
    EXPECT_TRUE(m_table.Leave(host));
    EXPECT_TRUE(m_table.Has(host)) << "kept for the next use while the record exists";
    m_table.Retire(host);
    EXPECT_FALSE(m_table.Has(host));
}

TEST_F(ContextLockTableTest, LockOfAnUnregisteredContextGoesWithItsLastUser)
{
    const GLContext stranger = Context(0x20);
    Lock(stranger, false);
    // Two joins make two users, so the first Leave below takes the count from 2 to 1 and the
    // second to 0, when the lock goes.
    Lock(stranger, false); // re-entered by the same thread
    EXPECT_TRUE(m_table.Leave(stranger));
    EXPECT_TRUE(m_table.Has(stranger)) << "one user left";
    EXPECT_TRUE(m_table.Leave(stranger));
    EXPECT_FALSE(m_table.Has(stranger));
}

TEST_F(ContextLockTableTest, OnlyTheHoldingThreadLeaves)
{
    const GLContext host = Context(0x30);
    Lock(host, true);
    // Starts as true so that the false expected below can only come from Leave. The thread is
    // joined at once, so the plain bool is written before it is read.
    bool bLeftElsewhere = true;
    std::thread([&] { bLeftElsewhere = m_table.Leave(host); }).join();
    EXPECT_FALSE(bLeftElsewhere);
    EXPECT_FALSE(m_table.Leave(Context(0x31))) << "a context without a lock";
    m_table.Retire(host);
    EXPECT_TRUE(m_table.Has(host)) << "still held here";
    EXPECT_TRUE(m_table.Leave(host));
    EXPECT_FALSE(m_table.Has(host));
}

TEST_F(ContextLockTableTest, WaiterOutlivesTheRetiredRecordAndTakesTheLockWithIt)
{
    const GLContext host = Context(0x40);
    Lock(host, true);
    std::atomic<bool> bJoined(false);
    std::atomic<bool> bEntered(false);
    std::thread waiter([&] {
        const CriticalSection* pLock = m_table.Join(host, true);
        bJoined = true;
        pLock->Enter();
        bEntered = true;
        m_table.Leave(host);
    });
    // Waits for the Join only. Waiting for bEntered would hang, since the waiter cannot enter
    // until this thread leaves.
    while (!bJoined)
        Sleep(1);
    m_table.Retire(host);
    EXPECT_TRUE(m_table.Has(host)) << "held here and waited for";
    EXPECT_FALSE(bEntered);
    // Users go from 2 to 1 here, which keeps the lock alive for the waiter to enter; the waiter's
    // own Leave then takes the last one away.
    EXPECT_TRUE(m_table.Leave(host));
    waiter.join();
    EXPECT_TRUE(bEntered);
    EXPECT_FALSE(m_table.Has(host)) << "gone with its last user";
}

TEST_F(ContextLockTableTest, RetireAllKeepsEveryLockStillHeldUntilItsLastLeave)
{
    const GLContext held = Context(0x70);
    const GLContext idle = Context(0x80);
    Lock(held, true);
    Lock(idle, true);
    EXPECT_TRUE(m_table.Leave(idle));
    m_table.RetireAll();
    EXPECT_FALSE(m_table.Has(idle));
    EXPECT_TRUE(m_table.Has(held)) << "a thread still holds it";
    EXPECT_TRUE(m_table.Leave(held)) << "and can still leave it";
    EXPECT_FALSE(m_table.Has(held));
}

TEST_F(ContextLockTableTest, DeleteAllEmptiesTheTableAndANewJoinStartsAfresh)
{
    const GLContext first = Context(0x50);
    const GLContext second = Context(0x60);
    // Joined but not entered: each lock has a user, yet no thread owns it when DeleteAll removes
    // it.
    ASSERT_NE(m_table.Join(first, true), nullptr);
    ASSERT_NE(m_table.Join(second, false), nullptr);
    m_table.DeleteAll();
    EXPECT_FALSE(m_table.Has(first));
    EXPECT_FALSE(m_table.Has(second));
    // Joined as unregistered, so a single Leave must remove it. Had the earlier Join still
    // counted, one user would remain and Has would be true.
    Lock(first, false);
    EXPECT_TRUE(m_table.Leave(first));
    EXPECT_FALSE(m_table.Has(first)) << "no stale user of the deleted lock counts";
}
} // namespace
