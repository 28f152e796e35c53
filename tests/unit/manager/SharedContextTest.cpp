// GetSharedContext and ReleaseSharedContext on the simulated driver: the window and contexts a first
// request makes, sharing with the named context, reuse of released and named records, what a failed
// request leaves behind, the framebuffers a release unbinds, and the records the operations log.
#include "support/ManagerTest.h"

#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "support/InvisibleWindows.h"
#include "support/LogCapture.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Requests and gives back shared contexts on the simulated driver and judges the outcome by the
// driver's live contexts and calls, the invisible window and the captured log. Several tests begin
// with PluginContext, whose context stands for the host's; a request then names it, names nothing,
// or brings just a device context. What a request returns goes back through ReleaseSharedContext,
// after which the record can be handed out again or its context deleted by Free. The thread's
// current context is shared state: making a new context changes it, so tests switch back before
// they look at the other one.
class SharedContextTest : public ManagerTest
{
};

// Builds an expected log text by printf rules. The arguments pass through a C variadic call, so
// they must be plain values such as pointers and integers that match the format.
template <typename... Args>
std::string Format(const char* pszFormat, Args... args)
{
    char szText[256];
    std::snprintf(szText, sizeof szText, pszFormat, args...);
    return szText;
}

TEST_F(SharedContextTest, FirstRequestMakesTheWindowAndAContextSharingWithTheNamedOne)
{
    const GLContext plugin = PluginContext();
    const int nContextsBefore = m_sim.LiveContexts();
    ASSERT_EQ(InvisibleWindowCount(), 0u);

    IGLContext* pShared = m_pWarden->GetSharedContext(GLContext(plugin.GetRC(), nullptr));
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(InvisibleWindowCount(), 1u);
    EXPECT_EQ(m_sim.LiveContexts(), nContextsBefore + 1);
    EXPECT_TRUE(HolderOf(pShared)->IsValid());
    EXPECT_EQ(wglGetCurrentContext(), ContextOf(pShared)) << "a new context is current on return";
    // Without a device context of the caller's the window's own serves (CS_OWNDC: GetDC returns it).
    EXPECT_EQ(pShared->GetContext()->GetDC(), GetDC(FindInvisibleWindows().at(0)));

    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures just reserves the name; glIsTexture reports a texture after the first bind, so
    // without this line the check below would fail even with shared lists.
    glBindTexture(GL_TEXTURE_2D, texture);
    // glIsTexture asks the current context, so the named one has to be current for the answer to
    // say anything about sharing.
    ASSERT_TRUE(wglMakeCurrent(plugin.GetDC(), plugin.GetRC()));
    EXPECT_TRUE(glIsTexture(texture)) << "made in the shared context, seen in the named one";
    m_pWarden->ReleaseSharedContext(pShared);
}

TEST_F(SharedContextTest, CallersDeviceContextCarriesTheContextAndTheWindowIsMadeAnyway)
{
    IGLContext* pContext = m_pWarden->GetSharedContext(GLContext(nullptr, m_window.DeviceContext()));
    ASSERT_NE(pContext, nullptr);
    EXPECT_EQ(pContext->GetContext()->GetDC(), m_window.DeviceContext());
    EXPECT_EQ(wglGetCurrentDC(), m_window.DeviceContext());
    EXPECT_EQ(InvisibleWindowCount(), 1u);
    m_pWarden->ReleaseSharedContext(pContext);
}

// Plug-ins that name the same host context share one record, and each one's use counts: one caller's
// release must not let Free delete the context under the other.
TEST_F(SharedContextTest, ContextNamedByTwoCallersStaysUntilBothGaveItBack)
{
    const GLContext plugin = PluginContext();
    IGLContext* pFirst = m_pWarden->GetSharedContext(GLContext(plugin.GetRC(), nullptr));
    IGLContext* pSecond = m_pWarden->GetSharedContext(GLContext(plugin.GetRC(), nullptr));
    ASSERT_NE(pFirst, nullptr);
    // Both callers hold the same pointer, so the record has to count uses, and each caller owes
    // one release.
    ASSERT_EQ(pSecond, pFirst);
    const int nContexts = m_sim.LiveContexts();

    m_pWarden->ReleaseSharedContext(pFirst);
    // Two requests and one release leave one use, so Free must pass the record over.
    m_pWarden->Free();
    EXPECT_EQ(m_sim.LiveContexts(), nContexts) << "the second caller still holds it";
    EXPECT_TRUE(wglMakeCurrent(pSecond->GetContext()->GetDC(), ContextOf(pSecond)));

    m_pWarden->ReleaseSharedContext(pSecond);
    // The check above made the shared context current. Switching to the plug-in's context lets
    // Free delete the shared one while another is current on the thread.
    ASSERT_TRUE(wglMakeCurrent(plugin.GetDC(), plugin.GetRC()));
    m_pWarden->Free();
    EXPECT_EQ(m_sim.LiveContexts(), nContexts - 1);
}

TEST_F(SharedContextTest, ReleasedContextIsHandedOutAgainWithoutBeingMadeCurrent)
{
    IGLContext* pFirst = m_pWarden->GetSharedContext(GLContext());
    IGLContext* pSecond = m_pWarden->GetSharedContext(GLContext());
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_NE(pFirst, pSecond);
    EXPECT_NE(ContextOf(pFirst), ContextOf(pSecond));
    EXPECT_EQ(m_sim.LiveContexts(), 2);
    EXPECT_EQ(InvisibleWindowCount(), 1u);

    m_pWarden->ReleaseSharedContext(pFirst);
    // Forgets the calls that made the two contexts, so the zero counts below speak of the repeated
    // request alone.
    m_sim.ClearCalls();
    EXPECT_EQ(m_pWarden->GetSharedContext(GLContext()), pFirst);
    EXPECT_EQ(m_sim.CallCount("wglCreateContext"), 0);
    EXPECT_EQ(m_sim.CallCount("wglMakeCurrent"), 0) << "a reused context is made current by its caller";
    EXPECT_EQ(wglGetCurrentContext(), ContextOf(pSecond));
    m_pWarden->ReleaseSharedContext(pFirst);
    m_pWarden->ReleaseSharedContext(pSecond);
}

TEST_F(SharedContextTest, OneContextPerNamedContextWhateverTheDeviceContextAndUse)
{
    const GLContext plugin = PluginContext();
    m_sim.ClearCalls();
    IGLContext* pFirst = m_pWarden->GetSharedContext(plugin);
    IGLContext* pSecond = m_pWarden->GetSharedContext(GLContext(plugin.GetRC(), nullptr));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pSecond, pFirst) << "handed out again while still in use";
    EXPECT_EQ(m_sim.CallCount("wglCreateContext"), 1);
    EXPECT_EQ(m_sim.CallCount("wglShareLists"), 1);
    // The record is found by the rendering context alone. Its device context comes from the
    // request that made it, and the null one of the second request does not replace it.
    EXPECT_EQ(pFirst->GetContext()->GetDC(), plugin.GetDC());
    m_pWarden->ReleaseSharedContext(pFirst);
}

// A STATIC window: a device context that nobody set a pixel format on.
class PlainWindow
{
public:
    PlainWindow() : m_hWnd(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr))
    {
    }
    ~PlainWindow() { DestroyWindow(m_hWnd); }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    HDC DeviceContext() const { return GetDC(m_hWnd); }

private:
    HWND m_hWnd;
};

TEST_F(SharedContextTest, FailedRequestLeavesNothingBehind)
{
    struct FailureCase
    {
        const char* pszName;
        // Sets up the failure and gives the request.
        std::function<GLContext()> prepare;
        const char* pszMessage;
    };
    PlainWindow plainWindow;
    ASSERT_NE(plainWindow.DeviceContext(), nullptr);
    // The numbers are Win32 error codes: 2000 is ERROR_INVALID_PIXEL_FORMAT, 6 is
    // ERROR_INVALID_HANDLE. The last three cases fail after a new context was already created, so
    // they also show that it is deleted again.
    const FailureCase cases[] = {
        {"no pixel format on the caller's device context",
         [&] { return GLContext(nullptr, plainWindow.DeviceContext()); }, "Cannot create context (LastError = 2000)"},
        {"named context no longer exists",
         [&] {
             const HGLRC hGone = m_window.CreateContext();
             wglDeleteContext(hGone);
             return GLContext(hGone, nullptr);
         },
         "Cannot share context (LastError = 6)"},
        {"driver below GL 1.4",
         [&] {
             m_sim.SetString(GL_VERSION, "1.3 SimGL");
             return GLContext();
         },
         "New context cannot be used"},
        {"make-current refused",
         [&] {
             // Armed after PluginContext has run, so the refusal meets the request and not the
             // set-up.
             m_sim.FailMakeCurrent(1, ERROR_BUSY);
             return GLContext();
         },
         "New context cannot be used"},
    };
    for (const FailureCase& c : cases)
    {
        // The driver reset takes every context, so the manager must hold none at this point; it
        // does not, because each case before ended without a record.
        m_sim.Reset();
        const GLContext plugin = PluginContext();
        const GLContext request = c.prepare();
        const int nContexts = m_sim.LiveContexts();
        {
            LogCapture log;
            EXPECT_EQ(m_pWarden->GetSharedContext(request), nullptr) << c.pszName;
            EXPECT_TRUE(NoScopeLeftOpen()) << c.pszName;
            EXPECT_EQ(log.Count(c.pszMessage), 1) << c.pszName;
        }
        EXPECT_EQ(m_sim.LiveContexts(), nContexts) << c.pszName;
        EXPECT_EQ(wglGetCurrentContext(), plugin.GetRC()) << c.pszName << ": the thread's context is given back";
        // With no record left, the release of the last reference takes the window away.
        EXPECT_EQ(m_pWarden->Release(), 0u);
        EXPECT_EQ(InvisibleWindowCount(), 0u) << c.pszName;
        // Puts back the reference given up above, so the next case starts with the same count. The
        // manager object outlives a count of zero, which keeps the pointer usable here.
        m_pWarden->AddRef();
    }
}

TEST_F(SharedContextTest, ReleaseOfAHolderNoRecordOwnsTouchesNothing)
{
    GLContextHolder stranger;
    LogCapture log;
    m_sim.ClearCalls();
    m_pWarden->ReleaseSharedContext(&stranger);
    EXPECT_TRUE(NoScopeLeftOpen());
    m_pWarden->ReleaseSharedContext(nullptr);
    // One record for the unknown holder and one for null; each refusal is logged and makes no
    // driver call.
    EXPECT_EQ(log.Count("Context was not released"), 2);
    EXPECT_TRUE(m_sim.CallLog().empty());
    const std::vector<std::string> lines = log.Lines("Context was not released");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("INFO"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ResourceWarden::ReleaseSharedContext(): Text"), std::string::npos) << lines[0];
}

TEST_F(SharedContextTest, ReleaseUnbindsTheFramebufferStillBound)
{
    // With the blit extension, draw and read framebuffers are separate bindings; without it there
    // is one. The release has to clear the binding in either form.
    for (const bool bBlit : {true, false})
    {
        m_sim.Reset();
        if (!bBlit)
            m_sim.RemoveExtension("GL_EXT_framebuffer_blit");
        IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
        ASSERT_NE(pContext, nullptr);
        GLContextHolder* pHolder = HolderOf(pContext);
        // Makes sure the holder noticed whether the extension is there; otherwise both rounds
        // could take the same path.
        ASSERT_EQ(pHolder->m_bFramebufferBlit, bBlit);
        GLFrameBufferObject framebuffer;
        ASSERT_TRUE(framebuffer.Create(pHolder, 16, 16, false));
        ASSERT_TRUE(pHolder->BindFramebuffer(&framebuffer, GL_FRAMEBUFFER));

        m_pWarden->ReleaseSharedContext(pContext);
        // The holder can still be read after the release, since a released record stays with the
        // manager for reuse. The GL_FRAMEBUFFER bind set both targets, so both must be empty.
        EXPECT_EQ(pHolder->GetFramebuffer(GL_DRAW_FRAMEBUFFER), nullptr) << bBlit;
        EXPECT_EQ(pHolder->GetFramebuffer(GL_READ_FRAMEBUFFER), nullptr) << bBlit;
        GLint nBound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &nBound);
        EXPECT_EQ(nBound, 0) << bBlit;
        // Deletes the GL object while its context still exists; replacing the manager below ends
        // that.
        framebuffer.DeleteGLObject();
        // The next case's driver reset takes every context, so the manager goes first, with its own.
        MakeManager();
    }
}

TEST_F(SharedContextTest, OperationsLogInTheirScopeAndCloseIt)
{
    const GLContext plugin = PluginContext();
    LogCapture log;
    IGLContext* pShared = m_pWarden->GetSharedContext(GLContext(plugin.GetRC(), nullptr));
    ASSERT_NE(pShared, nullptr);
    EXPECT_TRUE(NoScopeLeftOpen());

    const HDC hWindowDC = pShared->GetContext()->GetDC();
    // The request gave no device context, hence the 0 in the first text; the window's own fills
    // the two other places.
    const std::vector<std::string> expected = {
        Format("Creating new context. globalContext.GetDC() = 0, m_hDestructDC = %x, hDC = %x",
               static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hWindowDC)),
               static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hWindowDC))),
        Format("Create new context %p", static_cast<void*>(ContextOf(pShared))),
        Format("Share context to %p", static_cast<void*>(plugin.GetRC())),
    };
    const std::vector<std::string> texts = log.Texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), expected);
    // rfind with start 0 can match only at the beginning, so this tests the prefix and leaves the
    // logged result open.
    EXPECT_EQ(texts[3].rfind("GLContext(hNewContext, hDC) = ", 0), 0u) << texts[3];
    const std::vector<std::string> lines = log.Lines(expected[2]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ResourceWarden::GetSharedContext(): Text"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("SrcFile = 'Common/OpenGLHelpers/manager/ResourceWarden"), std::string::npos) << lines[0];

    // A request that finds its record makes and logs nothing new.
    EXPECT_EQ(m_pWarden->GetSharedContext(GLContext(plugin.GetRC(), nullptr)), pShared);
    EXPECT_TRUE(NoScopeLeftOpen());
    // Still one after two requests: the second took the existing record and did not reach
    // creation.
    EXPECT_EQ(log.Count(expected[0]), 1);
    m_pWarden->ReleaseSharedContext(pShared);
    EXPECT_TRUE(NoScopeLeftOpen());
}
} // namespace
