// Holders of the GL unit tests on the simulated driver.
#include "support/SimGLTest.h"

// Adds holders to the driver fixture, each on a new context that stays current after
// initialisation. TearDown destroys them before the base class destroys the window and resets the
// driver.
void SimGLTest::TearDown()
{
    wglMakeCurrent(nullptr, nullptr);
    m_holders.clear();
    SimDriverTest::TearDown();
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
    // The vector stores pointers, so this reference stays valid when later holders make it grow.
    GLContextHolder& holder = *m_holders.back();
    EXPECT_TRUE(InitializeHolder(holder, bExternal));
    return holder;
}
