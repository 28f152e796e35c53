// The unit tests' fixture on the simulated driver.
#include "SimGLFixture.h"

// Every test gets a reset driver and a new window, and contexts made on that window go into
// holders that live until TearDown.
void SimGLTest::SetUp()
{
    ASSERT_TRUE(m_sim.IsLoaded()) << "the simulated opengl32.dll is not the one loaded";
    m_sim.Reset();
    ASSERT_TRUE(m_window.Create()) << "error " << GetLastError();
}

void SimGLTest::TearDown()
{
    // No context may be current on this thread while the holders and then the window are
    // destroyed.
    wglMakeCurrent(nullptr, nullptr);
    m_holders.clear();
    m_window.Destroy();
}

HGLRC SimGLTest::MakeCurrentContext()
{
    const HGLRC hRC = m_window.MakeCurrentContext();
    EXPECT_NE(hRC, nullptr) << "error " << GetLastError();
    return hRC;
}

bool SimGLTest::InitializeHolder(GLContextHolder& holder, bool bExternal)
{
    HGLRC hRC = MakeCurrentContext();
    EXPECT_TRUE(holder.SetContext(GLContext(hRC, m_window.DeviceContext())));
    return holder.Initialize(bExternal);
}

GLContextHolder& SimGLTest::InitializedHolder(bool bExternal)
{
    // Each holder is its own heap object, so references returned earlier stay valid when the
    // vector grows.
    m_holders.push_back(std::make_unique<GLContextHolder>());
    GLContextHolder& holder = *m_holders.back();
    EXPECT_TRUE(InitializeHolder(holder, bExternal));
    return holder;
}
