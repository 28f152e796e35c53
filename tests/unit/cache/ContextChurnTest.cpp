// Contexts that come and go for as long as a host runs, on the simulated driver: host contexts named to
// GetSharedContext or lent through the external-context operations, used, given back and deleted one
// after another, leave neither made contexts nor parts of the cache behind; a made context free for an
// age interval goes with its idle objects at the next age pass, unless it is current on this thread.
#include "CacheFixture.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"

namespace
{
constexpr int kTurns = 200;
// As many free made contexts as the manager keeps at most whatever their age.
constexpr int kMostFreeContexts = 64;
constexpr DWORD kAgeInterval = 60001;

class ContextChurnTest : public CacheTest
{
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        SetNow(1000);
        m_plugin = PluginContext();
        m_nContextsBefore = m_sim.LiveContexts();
    }

    // A texture and a buffer made and given back on the context, so that its part of the cache holds
    // idle objects.
    void UseObjectsOn(IGLContext* pContext)
    {
        Release(Texture(pContext, "churn", 16, 16));
        IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pContext, "churn", 256, GL_STATIC_DRAW_ARB, 0, nullptr);
        ASSERT_NE(pBuffer, nullptr);
        EXPECT_TRUE(m_pWarden->ReleaseBuffer(pBuffer));
    }

    // One turn of a host that opens a document: a context of its own, named by the plug-in, used, given
    // back while current, and deleted once the plug-in's own context is current again.
    void NamedHostContextTurn()
    {
        const HGLRC hHost = m_window.CreateContext();
        IGLContext* pShared = m_pWarden->GetSharedContext(GLContext(hHost, nullptr));
        ASSERT_NE(pShared, nullptr);
        UseObjectsOn(pShared);
        m_pWarden->ReleaseSharedContext(pShared);
        ASSERT_TRUE(wglMakeCurrent(m_plugin.GetDC(), m_plugin.GetRC()));
        ASSERT_TRUE(wglDeleteContext(hHost));
    }

    // The same host lending its context for one use.
    void LentHostContextTurn()
    {
        const GLContext host(m_window.CreateContext(), m_window.DeviceContext());
        ASSERT_TRUE(m_pWarden->StartUsingExternalContext(host));
        IGLContext* pExternal = m_pWarden->GetExternalContext(host);
        ASSERT_NE(pExternal, nullptr);
        UseObjectsOn(pExternal);
        m_pWarden->ReleaseExternalContext(pExternal);
        ASSERT_TRUE(m_pWarden->FinishUsingExternalContext(host));
        ASSERT_EQ(wglGetCurrentContext(), m_plugin.GetRC());
        ASSERT_TRUE(wglDeleteContext(host.GetRC()));
    }

    // Any request runs the trim, and the age pass when it is due.
    void RequestOnPluginsOwnContext()
    {
        const GLContext lent = m_plugin;
        ASSERT_TRUE(m_pWarden->StartUsingExternalContext(lent));
        IGLContext* pExternal = m_pWarden->GetExternalContext(lent);
        ASSERT_NE(pExternal, nullptr);
        m_pWarden->ReleaseQueryObject(m_pWarden->CreateQueryObject(pExternal, "trim", nullptr));
        m_pWarden->ReleaseExternalContext(pExternal);
        EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(lent));
    }

    GLContext m_plugin;
    int m_nContextsBefore = 0;
};

TEST_F(ContextChurnTest, NamedHostContextsLeaveAtMostTheBoundOfFreeContextsAndTheAgePassTakesThose)
{
    for (int nTurn = 0; nTurn < kTurns; ++nTurn)
    {
        NamedHostContextTurn();
        if (HasFatalFailure())
            return;
        ASSERT_LE(m_sim.LiveContexts() - m_nContextsBefore, kMostFreeContexts) << "turn " << nTurn;
    }
    EXPECT_LE(m_pWarden->CountCacheParts(), static_cast<size_t>(kMostFreeContexts));
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));

    SetNow(1000 + kAgeInterval);
    RequestOnPluginsOwnContext();
    EXPECT_EQ(m_sim.LiveContexts(), m_nContextsBefore) << "every free context has aged";
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Buffers), 0);
    EXPECT_EQ(m_pWarden->CountCacheParts(), 0u);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

TEST_F(ContextChurnTest, LentHostContextsLeaveNoPartOfTheCacheBehind)
{
    for (int nTurn = 0; nTurn < kTurns; ++nTurn)
    {
        LentHostContextTurn();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_pWarden->CountCacheParts(), 0u) << "turn " << nTurn;
    }
    EXPECT_LE(m_pWarden->CountSpareCacheParts(), 1u) << "one part serves every context in turn";
    EXPECT_EQ(m_sim.LiveContexts(), m_nContextsBefore);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// A plug-in may hold an object past its host context's last use: the context's part keeps its record
// until the object comes back, and goes with it.
TEST_F(ContextChurnTest, PartOfAContextGoneStaysUntilTheLastObjectHeldComesBack)
{
    const GLContext host(m_window.CreateContext(), m_window.DeviceContext());
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(host));
    IGLContext* pExternal = m_pWarden->GetExternalContext(host);
    ASSERT_NE(pExternal, nullptr);
    TextureHandle kept = Texture(pExternal, "kept", 16, 16);
    ASSERT_NE(kept.pTexture, nullptr);
    m_pWarden->ReleaseExternalContext(pExternal);
    ASSERT_TRUE(m_pWarden->FinishUsingExternalContext(host));
    EXPECT_EQ(m_pWarden->CountCacheParts(), 1u);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));

    Release(kept);
    EXPECT_EQ(m_pWarden->CountCacheParts(), 0u);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    ASSERT_TRUE(wglDeleteContext(host.GetRC()));
}

// The age pass deletes a free context with its idle objects on the context itself; one the caller left
// current on this thread is the caller's to let go of first.
TEST_F(ContextChurnTest, AgePassDeletesAFreeContextUnlessItIsCurrentHere)
{
    for (const bool bLeftCurrent : {false, true})
    {
        IGLContext* pTrimming = NewContext();
        IGLContext* pContext = NewContext();
        UseObjectsOn(pContext);
        m_pWarden->ReleaseSharedContext(pContext);
        if (!bLeftCurrent)
        {
            ASSERT_TRUE(wglMakeCurrent(m_plugin.GetDC(), m_plugin.GetRC()));
        }
        const int nContexts = m_sim.LiveContexts();
        SetNow(1000 + kAgeInterval);
        Release(Texture(pTrimming, "trim", 8, 8));
        EXPECT_EQ(m_sim.LiveContexts(), bLeftCurrent ? nContexts : nContexts - 1)
            << (bLeftCurrent ? "left current" : "not current");
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Buffers), 0) << "idle objects age out either way";
        EXPECT_EQ(wglGetCurrentContext(), bLeftCurrent ? ContextOf(pContext) : m_plugin.GetRC());
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
        ASSERT_TRUE(wglMakeCurrent(m_plugin.GetDC(), m_plugin.GetRC()));
        m_pWarden->ReleaseSharedContext(pTrimming);
        m_pWarden->Free();
        SetNow(1000);
    }
}
} // namespace
