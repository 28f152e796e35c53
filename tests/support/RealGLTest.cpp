// Set-up of the white-box tests on Mesa.
#include "support/RealGLTest.h"

// Creates the window before a test and lets go of the current context before destroying it.
// InitializeHolder and EntryPoints both build on a context made current on this thread.
void RealGLTest::SetUp()
{
    ASSERT_TRUE(m_window.Create()) << "error " << GetLastError();
}

void RealGLTest::TearDown()
{
    wglMakeCurrent(nullptr, nullptr);
    m_window.Destroy();
}

HGLRC RealGLTest::MakeCurrentContext()
{
    const HGLRC hRC = m_window.MakeCurrentContext();
    EXPECT_NE(hRC, nullptr) << "error " << GetLastError();
    return hRC;
}

bool RealGLTest::InitializeHolder(bool bExternal)
{
    const HGLRC hRC = MakeCurrentContext();
    // Each step needs the one before, so the chain stops at the first failure and Initialize never
    // runs without a context set.
    return hRC && m_holder.SetContext(GLContext(hRC, m_window.DeviceContext())) && m_holder.Initialize(bExternal);
}

const GLEntryPoints& RealGLTest::EntryPoints()
{
    // The flag is set only by a successful load, so a call made too early does not block a later
    // one.
    if (!m_bEntryPoints)
        m_bEntryPoints = m_entryPoints.Load();
    EXPECT_TRUE(m_bEntryPoints) << "entry points are looked up while a context is current";
    return m_entryPoints;
}
