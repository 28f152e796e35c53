// Free on the simulated driver: made contexts that no caller holds go with their records, held ones
// stay (and are reported once nothing references the manager), the window goes with the last context,
// a context the driver refuses to delete waits for the next Free, and a fault inside the driver is
// contained.
#include "support/ManagerTest.h"

#include "support/InvisibleWindows.h"
#include "support/LogCapture.h"

#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace
{
class ManagerTeardownTest : public ManagerTest
{
};

TEST_F(ManagerTeardownTest, FreeDeletesTheContextsNoCallerHolds)
{
    const GLContext plugin = PluginContext();
    IGLContext* pKept = m_pWarden->GetSharedContext(GLContext());
    IGLContext* pFreed = m_pWarden->GetSharedContext(GLContext());
    IGLContext* pShared = m_pWarden->GetSharedContext(GLContext(plugin.GetRC(), nullptr));
    ASSERT_TRUE(pKept && pFreed && pShared);
    m_pWarden->ReleaseSharedContext(pFreed);
    m_pWarden->ReleaseSharedContext(pShared);
    ASSERT_EQ(m_sim.LiveContexts(), 4);

    LogCapture log;
    m_sim.ClearCalls();
    m_pWarden->Free();
    EXPECT_TRUE(NoScopeLeftOpen());
    EXPECT_EQ(m_sim.CallCount("wglDeleteContext"), 2);
    EXPECT_EQ(m_sim.LiveContexts(), 2) << "the plug-in's and the held one";
    EXPECT_EQ(InvisibleWindowCount(), 1u);
    EXPECT_EQ(log.Count("We did not destroy all contexts."), 0) << "a reference is still held";
    pKept->MakeCurrent();
    EXPECT_EQ(wglGetCurrentContext(), ContextOf(pKept));
    EXPECT_TRUE(HolderOf(pKept)->IsValid());

    // The last reference goes while a caller still holds a context: it stays, with its window.
    EXPECT_EQ(m_pWarden->Release(), 0u);
    EXPECT_TRUE(NoScopeLeftOpen());
    EXPECT_EQ(log.Count("We did not destroy all contexts."), 1);
    EXPECT_EQ(m_sim.LiveContexts(), 2);
    EXPECT_EQ(InvisibleWindowCount(), 1u);

    m_pWarden->ReleaseSharedContext(pKept);
    m_pWarden->Free();
    EXPECT_EQ(m_sim.LiveContexts(), 1);
    EXPECT_EQ(InvisibleWindowCount(), 0u);
    EXPECT_EQ(log.Count("We did not destroy all contexts."), 1);

    // Freed, not dead: the next request makes window and context again.
    m_pWarden->AddRef();
    IGLContext* pAgain = m_pWarden->GetSharedContext(GLContext());
    ASSERT_NE(pAgain, nullptr);
    EXPECT_TRUE(HolderOf(pAgain)->IsValid());
    EXPECT_EQ(InvisibleWindowCount(), 1u);
    m_pWarden->ReleaseSharedContext(pAgain);
}

TEST_F(ManagerTeardownTest, ContextCurrentOnAnotherThreadWaitsForTheNextFree)
{
    std::promise<IGLContext*> released;
    std::promise<void> freed;
    std::shared_future<void> freedSignal = freed.get_future().share();
    std::thread user([&] {
        IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
        m_pWarden->ReleaseSharedContext(pContext);
        released.set_value(pContext);
        // Still current here while the other thread frees.
        freedSignal.wait();
        wglMakeCurrent(nullptr, nullptr);
    });
    IGLContext* pContext = released.get_future().get();
    ASSERT_NE(pContext, nullptr);

    {
        LogCapture log;
        m_pWarden->Free();
        char szWarning[128];
        std::snprintf(szWarning, sizeof szWarning, "Cannot delete context %p (LastError = %lu)",
                      static_cast<void*>(ContextOf(pContext)), static_cast<DWORD>(ERROR_BUSY));
        EXPECT_EQ(log.Count(szWarning), 1);
        EXPECT_TRUE(NoScopeLeftOpen());
    }
    EXPECT_EQ(m_sim.LiveContexts(), 1);
    EXPECT_EQ(InvisibleWindowCount(), 1u);

    freed.set_value();
    user.join();
    m_pWarden->Free();
    EXPECT_EQ(m_sim.LiveContexts(), 0);
    EXPECT_EQ(InvisibleWindowCount(), 0u);
}

// A fault inside the driver at teardown costs the one object or context it happened on: the same Free
// still deletes everything else. The object that faulted keeps its record, and so its context.
TEST_F(ManagerTeardownTest, FaultInOneDeletionCostsThatOneAlone)
{
    const struct
    {
        const char* pszFault;
        int nTexturesLeft;
        int nContextsLeft;
    } cases[] = {
        {"glDeleteTextures", 1, 1},
        {"wglDeleteContext", 0, 1},
    };
    for (const auto& c : cases)
    {
        MakeManager();
        const int nContextsBefore = m_sim.LiveContexts();
        IGLContext* apContexts[2] = {};
        for (IGLContext*& pContext : apContexts)
        {
            pContext = m_pWarden->GetSharedContext(GLContext());
            ASSERT_NE(pContext, nullptr) << c.pszFault;
            for (int nSide : {8, 16})
            {
                TextureHandle texture = m_pWarden->CreateTexture(pContext, "", nSide, nSide, 0, nullptr, 0, 0, nullptr);
                m_pWarden->ReleaseTexture(&texture);
            }
            EXPECT_TRUE(m_pWarden->ReleaseBuffer(m_pWarden->CreateBuffer(pContext, "", 64, GL_STATIC_DRAW, 0, nullptr)));
        }
        for (IGLContext* pContext : apContexts)
            m_pWarden->ReleaseSharedContext(pContext);
        ASSERT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 4) << c.pszFault;

        LogCapture log;
        m_sim.FaultIn(c.pszFault, 1);
        m_pWarden->Free();
        EXPECT_EQ(log.Count("Crash on free resoucres"), 1) << c.pszFault;
        EXPECT_TRUE(NoScopeLeftOpen()) << c.pszFault;
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), c.nTexturesLeft) << c.pszFault;
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Buffers), 0) << c.pszFault;
        EXPECT_EQ(m_sim.LiveContexts() - nContextsBefore, c.nContextsLeft) << c.pszFault;
        EXPECT_EQ(m_pWarden->CheckCacheInvariants(), "") << c.pszFault;

        m_pWarden->Free();
        EXPECT_EQ(m_sim.LiveContexts(), nContextsBefore) << "the next Free deletes what the fault kept";
    }
}

// A context the manager made on the host's device context, whose pixel format is not the library's
// window's, can be current only on a device context of its own format: teardown deletes its objects
// there, so Free frees it and them.
TEST_F(ManagerTeardownTest, ContextMadeOnAHostDCOfAnotherFormatIsFreedWithItsObjects)
{
    const HWND hWnd = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    const HDC hDC = GetDC(hWnd);
    const int nFormat = 2; // single-buffered; the library's window asks for double buffering
    PIXELFORMATDESCRIPTOR pfd = {};
    ASSERT_NE(DescribePixelFormat(hDC, nFormat, sizeof pfd, &pfd), 0);
    ASSERT_TRUE(SetPixelFormat(hDC, nFormat, &pfd));
    const HGLRC hHost = wglCreateContext(hDC);
    ASSERT_NE(hHost, nullptr);
    const int nContextsBefore = m_sim.LiveContexts();

    IGLContext* pContext = m_pWarden->GetSharedContext(GLContext(hHost, hDC));
    ASSERT_NE(pContext, nullptr);
    TextureHandle texture = m_pWarden->CreateTexture(pContext, "", 8, 8, 0, nullptr, 0, 0, nullptr);
    ASSERT_NE(texture.pTexture, nullptr);
    m_pWarden->ReleaseTexture(&texture);
    m_pWarden->ReleaseSharedContext(pContext);
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    const std::vector<HWND> windows = FindInvisibleWindows();
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_NE(GetPixelFormat(GetDC(windows[0])), nFormat) << "the fixture needs two formats";

    m_pWarden->Free();
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
    EXPECT_EQ(m_sim.LiveContexts(), nContextsBefore);
    EXPECT_EQ(InvisibleWindowCount(), 0u);

    wglDeleteContext(hHost);
    ReleaseDC(hWnd, hDC);
    DestroyWindow(hWnd);
}

TEST_F(ManagerTeardownTest, FaultInsideTheDriverIsContainedAndNothingIsLost)
{
    IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
    ASSERT_NE(pContext, nullptr);
    m_pWarden->ReleaseSharedContext(pContext);

    {
        LogCapture log;
        m_sim.FaultIn("wglDeleteContext");
        m_pWarden->Free();
        EXPECT_EQ(log.Count("Crash on free resoucres"), 1);
        EXPECT_TRUE(NoScopeLeftOpen());
    }
    EXPECT_EQ(m_sim.LiveContexts(), 1) << "the fault came before the deletion";

    // The lock was left (another thread gets through) and the record is whole: it is handed out.
    IGLContext* pAgain = nullptr;
    std::thread([&] { pAgain = m_pWarden->GetSharedContext(GLContext()); }).join();
    EXPECT_EQ(pAgain, pContext);

    m_pWarden->ReleaseSharedContext(pAgain);
    m_pWarden->Free();
    EXPECT_EQ(m_sim.LiveContexts(), 0);
    EXPECT_EQ(InvisibleWindowCount(), 0u);
}
// A fault at any of the driver calls of the final clear leaves the thread as it was: no scope open, its
// own context current, the manager's lock free for another thread and the cache whole.
TEST_F(ManagerTeardownTest, FaultAtAnyTeardownCallLeavesTheThreadAndTheCacheAsTheyWere)
{
    const char* const apFaultPoints[] = {"glDeleteTextures",    "glBindTexture",           "glActiveTextureARB",
                                         "glDeleteBuffersARB",  "glDeleteFramebuffersEXT", "wglMakeCurrent",
                                         "wglDeleteContext"};
    for (const char* pszFault : apFaultPoints)
    {
        SCOPED_TRACE(pszFault);
        MakeManager();
        IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
        ASSERT_NE(pContext, nullptr);
        ASSERT_TRUE(pContext->MakeCurrent());
        // Two textures on two stages, a buffer, and a render target's framebuffer: every delete path.
        TextureHandle first = m_pWarden->CreateTexture(pContext, "", 8, 8, 0, nullptr, 0, 0, nullptr);
        TextureHandle second = m_pWarden->CreateTexture(pContext, "", 4, 4, 0, nullptr, 0, 0, nullptr);
        IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pContext, "", 64, GL_STATIC_DRAW, 0, nullptr);
        ASSERT_TRUE(m_pWarden->SetRenderTarget(pContext, &first, 0, false, false));
        ASSERT_TRUE(m_pWarden->SetRenderTarget(pContext, nullptr, 0, false, false));
        m_pWarden->ReleaseTexture(&first);
        m_pWarden->ReleaseTexture(&second);
        m_pWarden->ReleaseBuffer(pBuffer);
        m_pWarden->ReleaseSharedContext(pContext);
        // The plug-in's own context is current, so the clear switches to the manager's and back.
        const GLContext plugin = PluginContext();

        LogCapture log;
        m_sim.FaultIn(pszFault);
        m_pWarden->Free();
        EXPECT_EQ(log.Count("Crash on free resoucres"), 1);
        EXPECT_TRUE(NoScopeLeftOpen());
        EXPECT_EQ(wglGetCurrentContext(), plugin.GetRC());
        EXPECT_EQ(m_pWarden->CheckCacheInvariants(), "");
        bool bEntered = false;
        std::thread([&] { bEntered = m_pWarden->GetCacheSize() >= 0 && m_pWarden->CheckCacheInvariants().empty(); })
            .join();
        EXPECT_TRUE(bEntered) << "the manager's lock is free";
    }
}
} // namespace
