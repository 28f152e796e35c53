// The platform path every context of the library takes: hidden window, device context, pixel
// format, WGL contexts, list sharing and the current context per thread. Built once per driver.
#include "support/GLTestWindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <thread>

namespace
{
// Drives a hidden window and its WGL contexts with plain platform calls, so that the behaviour the
// library builds on is checked on its own. SetUp makes a new window for each test, and the tests
// create their contexts from it and may leave one current. TearDown therefore first makes no
// context current on the test's thread and only then destroys the window, whose device context a
// current context would still be using.
class PlatformPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_window.Create()) << "error " << GetLastError();
    }

    void TearDown() override
    {
        wglMakeCurrent(nullptr, nullptr);
        m_window.Destroy();
    }

    GLTestWindow m_window;
};

TEST_F(PlatformPath, HiddenWindowHasOpenGLPixelFormat)
{
    EXPECT_FALSE(IsWindowVisible(m_window.Window()));
    ASSERT_GT(m_window.PixelFormat(), 0);
    EXPECT_EQ(GetPixelFormat(m_window.DeviceContext()), m_window.PixelFormat());

    PIXELFORMATDESCRIPTOR pfd = {};
    ASSERT_GT(DescribePixelFormat(m_window.DeviceContext(), m_window.PixelFormat(), sizeof(pfd), &pfd), 0);
    EXPECT_TRUE(pfd.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
}

TEST_F(PlatformPath, ContextBecomesCurrentAndAnswers)
{
    HGLRC hRC = m_window.CreateContext();
    ASSERT_NE(hRC, nullptr);
    ASSERT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hRC));
    EXPECT_EQ(wglGetCurrentContext(), hRC);
    EXPECT_EQ(wglGetCurrentDC(), m_window.DeviceContext());

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // The string begins with the major version number, so a first character of '1' or above is a
    // real version; "4.5" passes with '4'.
    EXPECT_GE(version[0], '1');
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(glGetString(GL_VERSION), nullptr) << "no context is current";
}

TEST_F(PlatformPath, SharedListsSeeEachOthersTextures)
{
    HGLRC hFirst = m_window.CreateContext();
    HGLRC hSecond = m_window.CreateContext();
    ASSERT_TRUE(hFirst && hSecond);
    // Shared straight after creation, because wglShareLists expects the second context to hold no
    // objects of its own yet.
    ASSERT_TRUE(wglShareLists(hFirst, hSecond)) << "error " << GetLastError();

    ASSERT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hFirst));
    GLuint nTexture = 0;
    glGenTextures(1, &nTexture);
    // glGenTextures only reserves the name; it becomes a texture at its first bind, and
    // glIsTexture would answer false without this.
    glBindTexture(GL_TEXTURE_2D, nTexture);
    ASSERT_NE(nTexture, 0u);

    ASSERT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hSecond));
    EXPECT_TRUE(glIsTexture(nTexture));

    // The counter-check: a context outside the share group must not know the name, so the answer
    // above came from sharing.
    HGLRC hUnshared = m_window.CreateContext();
    ASSERT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hUnshared));
    EXPECT_FALSE(glIsTexture(nTexture));
}

TEST_F(PlatformPath, CurrentContextIsPerThread)
{
    HGLRC hMine = m_window.CreateContext();
    HGLRC hOther = m_window.CreateContext();
    ASSERT_TRUE(hMine && hOther);
    ASSERT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hMine));

    HGLRC hSeenThere = nullptr;
    // bStolen and bOwn start as the wrong answers, so a thread that never stored its results would
    // fail the checks.
    BOOL bStolen = TRUE;
    DWORD dwStealError = 0;
    BOOL bOwn = FALSE;
    std::thread other([&] {
        hSeenThere = wglGetCurrentContext();
        bStolen = wglMakeCurrent(m_window.DeviceContext(), hMine);
        // Read at once, before the next WGL call can replace the error.
        dwStealError = GetLastError();
        bOwn = wglMakeCurrent(m_window.DeviceContext(), hOther);
        // The thread lets hOther go before it ends, so the context is not left current on a
        // finished thread.
        wglMakeCurrent(nullptr, nullptr);
    });
    other.join();

    EXPECT_EQ(hSeenThere, nullptr) << "a new thread starts with no current context";
    EXPECT_FALSE(bStolen) << "a context current on one thread cannot be made current on another";
    EXPECT_EQ(dwStealError, static_cast<DWORD>(ERROR_BUSY));
    EXPECT_TRUE(bOwn);
    EXPECT_EQ(wglGetCurrentContext(), hMine) << "the other thread's calls leave ours current";
}
} // namespace
