// A host that runs for days on Mesa, through Warden.dll loaded as a plug-in loads it: thousands of host
// contexts made one after another, each named to GetSharedContext or lent through the external-context
// operations, used with a texture and a buffer, given back and deleted, while the plug-in keeps its
// manager. Every turn must succeed, and past the first few hundred turns neither the committed private
// memory nor the memory in use in the heaps may grow by as much as a kilobyte a context.
#include "support/CommittedMemory.h"
#include "HiddenGLWindow.h"
#include "support/ManyContexts.h"
#include "support/PluginTest.h"

#include "PixelFormatCode.h"

#include <GL/glext.h>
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

    // A texture and a buffer made on the context and given back; empty when every step worked.
    std::string UseObjectsOn(IGLContext* pContext)
    {
        const unsigned char pixels[16 * 16 * 4] = {};
        TextureHandle texture = m_pWarden->CreateTexture(pContext, "churn", 16, 16, PF_BGRA8, pixels, 0, 0, nullptr);
        if (!texture.pTexture)
            return "CreateTexture returned null";
        m_pWarden->ReleaseTexture(&texture);
        IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pContext, "churn", 4096, GL_STATIC_DRAW_ARB, 0, nullptr);
        if (!pBuffer)
            return "CreateBuffer returned null";
        return m_pWarden->ReleaseBuffer(pBuffer) ? "" : "ReleaseBuffer failed";
    }

    // The host makes a context, the plug-in names it, and the host deletes it once the plug-in gave it
    // back and let go of it.
    std::string NamedTurn()
    {
        const HGLRC hHost = wglCreateContext(m_hostWindow.DeviceContext());
        if (!hHost)
            return "the host's wglCreateContext failed";
        IGLContext* pShared = m_pWarden->GetSharedContext(GLContext(hHost, nullptr));
        std::string failure = pShared ? "" : "GetSharedContext returned null";
        if (pShared && !pShared->MakeCurrent())
            failure = "MakeCurrent failed";
        if (failure.empty())
            failure = UseObjectsOn(pShared);
        if (pShared)
            m_pWarden->ReleaseSharedContext(pShared);
        wglMakeCurrent(nullptr, nullptr);
        if (!wglDeleteContext(hHost) && failure.empty())
            failure = "the host's wglDeleteContext failed";
        return failure;
    }

    // The host lends its context for one use, then deletes it.
    std::string LentTurn()
    {
        const GLContext host(wglCreateContext(m_hostWindow.DeviceContext()), m_hostWindow.DeviceContext());
        if (!host.GetRC())
            return "the host's wglCreateContext failed";
        std::string failure;
        if (!m_pWarden->StartUsingExternalContext(host))
            failure = "StartUsingExternalContext failed";
        else
        {
            IGLContext* pExternal = m_pWarden->GetExternalContext(host);
            if (!pExternal)
                failure = "GetExternalContext returned null";
            else
            {
                failure = UseObjectsOn(pExternal);
                m_pWarden->ReleaseExternalContext(pExternal);
            }
            if (!m_pWarden->FinishUsingExternalContext(host) && failure.empty())
                failure = "FinishUsingExternalContext failed";
        }
        wglMakeCurrent(nullptr, nullptr);
        if (!wglDeleteContext(host.GetRC()) && failure.empty())
            failure = "the host's wglDeleteContext failed";
        return failure;
    }

    template <typename Turn>
    void Churn(const char* pszRoad, Turn turn)
    {
        SIZE_T nCommitted = 0, nLiveHeap = 0;
        const DWORD dwStart = GetTickCount();
        for (int nTurn = 1; nTurn <= kTurns; ++nTurn)
        {
            const std::string failure = turn();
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
    Churn("named to GetSharedContext", [this] { return NamedTurn(); });
}

TEST_F(ContextChurnRealTest, HostContextsLentOneAfterAnotherLeaveNothingBehind)
{
    Churn("lent as external contexts", [this] { return LentTurn(); });
}
} // namespace
