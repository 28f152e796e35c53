// The unit tests' fixture on the simulated driver.
#include "SimGLFixture.h"

void SimGLTest::SetUp()
{
    ASSERT_TRUE(m_sim.IsLoaded()) << "the simulated opengl32.dll is not the one loaded";
    m_sim.Reset();
    ASSERT_TRUE(m_window.Create()) << "error " << GetLastError();
}

void SimGLTest::TearDown()
{
    wglMakeCurrent(nullptr, nullptr);
    m_holders.clear();
    for (HGLRC hRC : m_contexts)
        wglDeleteContext(hRC);
    m_window.Destroy();
}

HGLRC SimGLTest::MakeCurrentContext()
{
    HGLRC hRC = m_window.CreateContext();
    EXPECT_NE(hRC, nullptr);
    m_contexts.push_back(hRC);
    EXPECT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hRC));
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
    m_holders.push_back(std::make_unique<GLContextHolder>());
    GLContextHolder& holder = *m_holders.back();
    EXPECT_TRUE(InitializeHolder(holder, bExternal));
    return holder;
}
