// A host context's last use racing the give-back of an object made on it, on the simulated driver in
// the checking build: two host threads take turns with one host context (each lends it, has a texture
// made on it and ends the last use), while a third thread makes the context current and gives each
// texture back on the quick road, or after the last use ended on the slow one. Every give-back past the
// budget runs a trim. The cache's invariants are checked around every operation; at the end nothing of
// the manager's is left, no part of the cache among them.
#include "ReliabilityFixture.h"

#include "PixelFormatCode.h"
#include "support/ScopedRegistryValue.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kTurnsPerHostThread = 150;
// One texture is past the budget, so that every give-back runs the trim after it.
constexpr int kSide = 1024;
constexpr int kMostTries = 10000;

class ExternalLastUseRaceTest : public ReliabilityTest
{
protected:
    void SetUp() override
    {
        ReliabilityTest::SetUp();
        m_pWarden.reset();
        const ScopedRegistryValue budget("CacheBudgetKB", "1024");
        ASSERT_TRUE(budget.IsSet());
        MakeManager();
        m_host = GLContext(m_window.CreateContext(), m_window.DeviceContext());
        ASSERT_NE(m_host.GetRC(), nullptr);
    }

    void Fail(const std::string& what)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_failure.empty())
            m_failure = what;
    }

    // One host thread: its turns with the host context, one at a time with the other's.
    void HostThread(int nThread)
    {
        for (int nTurn = 0; nTurn < kTurnsPerHostThread; ++nTurn)
        {
            std::lock_guard<std::mutex> turn(m_hostTurn);
            const std::string where = "host thread " + std::to_string(nThread) + ", turn " + std::to_string(nTurn);
            IGLContext* pExternal = LendHostContext();
            if (!pExternal)
            {
                Fail(where + ": GetExternalContext kept returning null");
                return;
            }
            TextureHandle texture =
                m_pWarden->CreateTexture(pExternal, "", kSide, kSide, PF_BGRA8, nullptr, 0, 0, nullptr);
            if (!texture.pTexture)
                Fail(where + ": CreateTexture returned null");
            else
                Hand(texture);
            // The last use: its clean-up waits while the giving thread has the context current.
            m_pWarden->ReleaseExternalContext(pExternal);
        }
    }

    // While the giving thread has the context current, the lending waits for it a while and may give up,
    // and so may the last use's clean-up, which the next lending then finishes first: a host tries again.
    IGLContext* LendHostContext()
    {
        for (int nTry = 0; nTry < kMostTries; ++nTry)
        {
            if (IGLContext* pExternal = m_pWarden->GetExternalContext(m_host))
                return pExternal;
            std::this_thread::yield();
        }
        return nullptr;
    }

    void Hand(const TextureHandle& texture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handed.push_back(texture);
    }

    bool Take(TextureHandle* pTexture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_handed.empty())
            return false;
        *pTexture = m_handed.front();
        m_handed.pop_front();
        return true;
    }

    // Gives back every texture handed to it, with the host context current when it can have it.
    void GivingThread()
    {
        while (!m_bHostsDone || !m_handed.empty())
        {
            TextureHandle texture;
            if (!Take(&texture))
            {
                std::this_thread::yield();
                continue;
            }
            const bool bCurrent = wglMakeCurrent(m_host.GetDC(), m_host.GetRC()) != FALSE;
            m_pWarden->ReleaseTexture(&texture);
            if (texture.pTexture)
                Fail("ReleaseTexture left the handle filled");
            if (bCurrent)
                wglMakeCurrent(nullptr, nullptr);
            ++m_nGivenBack;
        }
    }

    GLContext m_host;
    std::mutex m_hostTurn;
    std::mutex m_lock;
    std::deque<TextureHandle> m_handed;
    std::atomic<bool> m_bHostsDone{false};
    std::atomic<int> m_nGivenBack{0};
    std::string m_failure;
};

TEST_F(ExternalLastUseRaceTest, GiveBacksRaceTheLastUseOfTheirHostContext)
{
    wglMakeCurrent(nullptr, nullptr);
    std::thread giver([this] { GivingThread(); });
    std::vector<std::thread> hosts;
    for (int i = 0; i < 2; ++i)
        hosts.emplace_back([this, i] { HostThread(i); });
    for (std::thread& host : hosts)
        host.join();
    m_bHostsDone = true;
    giver.join();

    EXPECT_EQ(m_failure, "");
    EXPECT_EQ(m_nGivenBack.load(), 2 * kTurnsPerHostThread);
    EXPECT_EQ(m_pWarden->GetExternalUseCount(m_host), -1) << "the host context is still registered";
    EXPECT_EQ(m_pWarden->CountCacheParts(), 0u) << "a part of the cache outlived its context";
    EXPECT_TRUE(CacheIsConsistent());
    // Textures given back after their context's last use keep their names on the host's context, the
    // host's to delete.
    EXPECT_TRUE(wglDeleteContext(m_host.GetRC()));
    EXPECT_TRUE(NothingLiveAfterLastRelease(nullptr));
}
} // namespace
