// The per-context locks of external contexts: how long a lock lives, and on two threads that a second
// thread waits for the holder, that the last finish waits for a thread holding the lock (and does not
// keep it from leaving, nor from calling into the manager), that a thread waiting through the last use
// still finds its lock, and that a last use inside another operation is finished by the unlock. Each
// order is proven by the order of the threads' records; the short pauses only give a lock that lets a
// thread through too early the chance to show it, and a thread that needs another to have got somewhere
// waits for what shows it, with a time limit only against a hang.
#include "ExternalContextFixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace
{
constexpr DWORD kChanceToOvertakeMs = 50;
constexpr DWORD kHangGuardMs = 10000;

// Records of several threads in the order they were written.
class OrderLog
{
public:
    void Add(const std::string& record)
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_records.push_back(record);
        }
        m_changed.notify_all();
    }

    void WaitFor(const std::string& record)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_changed.wait(guard, [&] { return std::find(m_records.begin(), m_records.end(), record) != m_records.end(); });
    }

    std::vector<std::string> Records()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_records;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_records.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_records;
};

class ExternalContextLockTest : public ExternalContextTest
{
protected:
    // The host context's use count once it is below nUses, read again until then, or as it stands when
    // the hang guard ran out. Each reading takes the manager's lock.
    int UseCountOnceBelow(int nUses)
    {
        const DWORD dwStart = GetTickCount();
        int nNow = UseCount(m_host);
        while (nNow >= nUses && GetTickCount() - dwStart < kHangGuardMs)
        {
            Sleep(1);
            nNow = UseCount(m_host);
        }
        return nNow;
    }

    OrderLog m_order;
};

TEST_F(ExternalContextLockTest, LockLivesAsLongAsItsContextIsRegistered)
{
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    m_pWarden->LockExternalContext(m_host);
    EXPECT_TRUE(m_pWarden->HasContextLock(m_host));
    m_pWarden->UnlockExternalContext(m_host);
    EXPECT_TRUE(m_pWarden->HasContextLock(m_host)) << "kept for the next use";

    // The lock of a context nobody registered goes at its unlock.
    const GLContext unregistered = HostContext();
    m_pWarden->LockExternalContext(unregistered);
    EXPECT_TRUE(m_pWarden->HasContextLock(unregistered));
    m_pWarden->UnlockExternalContext(unregistered);
    EXPECT_FALSE(m_pWarden->HasContextLock(unregistered));

    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    EXPECT_EQ(UseCount(m_host), -1);
    EXPECT_FALSE(m_pWarden->HasContextLock(m_host)) << "the last use takes the lock with the record";
}

TEST_F(ExternalContextLockTest, SecondThreadWaitsUntilTheHolderUnlocks)
{
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    m_pWarden->LockExternalContext(m_host);
    m_order.Add("first holds");
    std::thread second([&] {
        m_order.Add("second asks");
        // Not its lock to leave: ignored, or the first holder would lose it here.
        m_pWarden->UnlockExternalContext(m_host);
        m_pWarden->LockExternalContext(m_host);
        m_order.Add("second holds");
        m_pWarden->UnlockExternalContext(m_host);
    });
    m_order.WaitFor("second asks");
    Sleep(kChanceToOvertakeMs);
    m_order.Add("first leaves");
    m_pWarden->UnlockExternalContext(m_host);
    second.join();

    const std::vector<std::string> expected = {"first holds", "second asks", "first leaves", "second holds"};
    EXPECT_EQ(m_order.Records(), expected);
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
}

TEST_F(ExternalContextLockTest, LastFinishWaitsForTheThreadHoldingTheLock)
{
    // Only a holder that was initialised has anything to clean up, and the clean-up takes the lock.
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    IGLContext* pHolder = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pHolder, nullptr);
    m_pWarden->ReleaseExternalContext(pHolder);
    std::thread holder([&] {
        m_pWarden->LockExternalContext(m_host);
        m_order.Add("holder locks");
        m_order.WaitFor("finishing");
        Sleep(kChanceToOvertakeMs);
        m_order.Add("holder unlocks");
        // The finish holds m_lock while it waits for this lock; leaving it must not need m_lock.
        m_pWarden->UnlockExternalContext(m_host);
    });
    m_order.WaitFor("holder locks");
    m_order.Add("finishing");
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    m_order.Add("finished");
    holder.join();

    const std::vector<std::string> expected = {"holder locks", "finishing", "holder unlocks", "finished"};
    EXPECT_EQ(m_order.Records(), expected);
    EXPECT_EQ(UseCount(m_host), -1);
    EXPECT_FALSE(m_pWarden->HasContextLock(m_host));
}

TEST_F(ExternalContextLockTest, ThreadWaitingThroughTheLastUseStillGetsTheLock)
{
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    m_pWarden->LockExternalContext(m_host);
    std::thread waiter([&] {
        m_order.Add("waiter asks");
        m_pWarden->LockExternalContext(m_host);
        m_order.Add("waiter holds");
        m_pWarden->UnlockExternalContext(m_host);
    });
    m_order.WaitFor("waiter asks");
    Sleep(kChanceToOvertakeMs);
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    EXPECT_EQ(UseCount(m_host), -1);
    EXPECT_TRUE(m_pWarden->HasContextLock(m_host)) << "still held here, and waited for";
    m_order.Add("last user leaves");
    m_pWarden->UnlockExternalContext(m_host);
    waiter.join();

    const std::vector<std::string> expected = {"waiter asks", "last user leaves", "waiter holds"};
    EXPECT_EQ(m_order.Records(), expected);
    EXPECT_FALSE(m_pWarden->HasContextLock(m_host)) << "gone with its last user";
}
// A plug-in holding the context's lock calls into the manager while the last finish runs on another
// thread: the finish waits for the lock without keeping the manager to itself, so both get through.
TEST_F(ExternalContextLockTest, ManagerCallUnderTheLockGetsThroughWhileTheLastFinishWaits)
{
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    IGLContext* pHolder = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pHolder, nullptr);
    m_pWarden->ReleaseExternalContext(pHolder);
    std::thread plugin([&] {
        m_pWarden->LockExternalContext(m_host);
        m_order.Add("plug-in locks");
        m_order.WaitFor("finishing");
        // The finish ends the last use under the manager's lock and lets that lock go to wait for this
        // one: the call that reads no use is made while it waits. A finish that took no notice of this
        // lock reads as gone (-1), one that kept the manager's lock never lets the reading return.
        const int nUses = UseCountOnceBelow(1);
        m_order.Add(nUses == 0 ? "plug-in's call returns, the last use still pending" : "plug-in's call returns");
        m_pWarden->UnlockExternalContext(m_host);
    });
    m_order.WaitFor("plug-in locks");
    m_order.Add("finishing");
    auto finish = std::async(std::launch::async, [&] { return m_pWarden->FinishUsingExternalContext(m_host); });
    if (finish.wait_for(std::chrono::milliseconds(kHangGuardMs)) != std::future_status::ready)
    {
        std::fprintf(stderr, "deadlock between the last finish and a manager call under the context's lock\n");
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    EXPECT_TRUE(finish.get());
    m_order.Add("finished");
    plugin.join();

    const std::vector<std::string> expected = {"plug-in locks", "finishing",
                                               "plug-in's call returns, the last use still pending", "finished"};
    EXPECT_EQ(m_order.Records(), expected);
    EXPECT_EQ(UseCount(m_host), -1);
    EXPECT_FALSE(m_pWarden->HasContextLock(m_host));
}

// A last use reached from inside another operation (the give-back of the host context) cannot let the
// manager's lock go: it leaves the clean-up to the plug-in that leaves the context's lock.
TEST_F(ExternalContextLockTest, LastUseInsideAReleaseIsCleanedUpWhenTheLockIsLeft)
{
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    std::thread plugin([&] {
        m_pWarden->LockExternalContext(m_host);
        m_order.Add("plug-in locks");
        m_order.WaitFor("released");
        EXPECT_EQ(UseCount(m_host), 0) << "kept at no use while the lock is held";
        m_pWarden->UnlockExternalContext(m_host);
        m_order.Add("plug-in unlocks");
    });
    m_order.WaitFor("plug-in locks");
    IGLContext* pHolder = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pHolder, nullptr);
    // The get added a use; its release ends it and the start's finish ends the last one inside it.
    ASSERT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    m_pWarden->ReleaseExternalContext(pHolder);
    m_order.Add("released");
    plugin.join();
    EXPECT_EQ(UseCount(m_host), -1) << "cleaned up by the unlock";
    EXPECT_FALSE(m_pWarden->HasContextLock(m_host));
}

// The clean-up left to the plug-in that leaves the lock may find the host's context current on the
// host's own thread, where it cannot be made current: it stays pending, and the next start, with the
// context current here, finishes it first. The new registration never gets the ended one's objects.
TEST_F(ExternalContextLockTest, PendingCleanUpIsFinishedBeforeTheContextIsUsedAgain)
{
    for (bool bHostKeepsItCurrent : {false, true})
    {
        MakeManager();
        ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
        std::thread plugin([&] {
            m_pWarden->LockExternalContext(m_host);
            m_order.Add("plug-in locks");
            m_order.WaitFor("released");
            m_pWarden->UnlockExternalContext(m_host);
            m_order.Add("plug-in unlocks");
        });
        m_order.WaitFor("plug-in locks");
        IGLContext* pHolder = m_pWarden->GetExternalContext(m_host);
        ASSERT_NE(pHolder, nullptr);
        bool bNeedsData = false;
        TextureHandle frame = m_pWarden->CreateTexture(pHolder, "frame", 8, 8, 0, nullptr, 0, 0, &bNeedsData);
        ASSERT_TRUE(frame.pTexture && bNeedsData);
        m_pWarden->ReleaseTexture(&frame);
        ASSERT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
        m_pWarden->ReleaseExternalContext(pHolder);
        if (bHostKeepsItCurrent)
        {
            ASSERT_TRUE(wglMakeCurrent(m_host.GetDC(), m_host.GetRC()));
        }
        m_order.Add("released");
        plugin.join();
        m_order.Clear();
        EXPECT_EQ(UseCount(m_host), bHostKeepsItCurrent ? 0 : -1) << bHostKeepsItCurrent;

        ASSERT_TRUE(wglMakeCurrent(m_host.GetDC(), m_host.GetRC()));
        ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host)) << bHostKeepsItCurrent;
        EXPECT_EQ(UseCount(m_host), 1) << bHostKeepsItCurrent;
        pHolder = m_pWarden->GetExternalContext(m_host);
        ASSERT_NE(pHolder, nullptr);
        frame = m_pWarden->CreateTexture(pHolder, "frame", 8, 8, 0, nullptr, 0, 0, &bNeedsData);
        EXPECT_TRUE(frame.pTexture && bNeedsData) << "the ended registration's texture came back filled";
        m_pWarden->ReleaseTexture(&frame);
        m_pWarden->ReleaseExternalContext(pHolder);
        EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
        EXPECT_EQ(UseCount(m_host), -1) << bHostKeepsItCurrent;
        ASSERT_TRUE(wglMakeCurrent(m_plugin.GetDC(), m_plugin.GetRC()));
    }
}
} // namespace
