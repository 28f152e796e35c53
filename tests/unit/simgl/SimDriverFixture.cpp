// Set-up and helpers of the simulated driver's tests.
#include "tests/unit/simgl/SimDriverFixture.h"

void SimDriverTest::SetUp()
{
    ASSERT_TRUE(m_sim.IsLoaded()) << "the opengl32.dll next to the test is not the simulated driver";
    m_sim.Reset();
    ASSERT_TRUE(m_window.Create());
}

void SimDriverTest::TearDown()
{
    // The context goes first, so the window is not destroyed while still current on this thread.
    wglMakeCurrent(nullptr, nullptr);
    m_window.Destroy();
    m_sim.Reset();
}

HGLRC SimDriverTest::MakeCurrentContext()
{
    const HGLRC hContext = m_window.MakeCurrentContext();
    EXPECT_NE(hContext, nullptr) << "error " << GetLastError();
    return hContext;
}

GLint SimDriverTest::Integer(GLenum name)
{
    // An arbitrary marker: glGetIntegerv leaves the variable alone when it raises an error, so a
    // refused name is not mistaken for 0.
    GLint nValue = -12345;
    glGetIntegerv(name, &nValue);
    return nValue;
}
