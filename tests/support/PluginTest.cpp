// The plug-in's view of Warden.dll on real GL.
#include "support/PluginTest.h"

#include "support/InvisibleWindows.h"

// Loads the library and takes one manager reference before a test, then gives back the context and
// that reference in TearDown. OwnContext asks for the shared context once and makes it current
// again at each later call.
void PluginTest::SetUp()
{
    ASSERT_TRUE(m_library.IsLoaded());
    m_pWarden = m_library.ResourceWarden();
    ASSERT_NE(m_pWarden, nullptr);
}

void PluginTest::TearDown()
{
    if (m_pOwnContext)
    {
        // The context goes back before the manager's reference, which has to be the last one for
        // Release to return 0.
        m_pWarden->ReleaseSharedContext(m_pOwnContext);
        wglMakeCurrent(nullptr, nullptr);
    }
    // Null when SetUp failed, since TearDown runs even then.
    if (m_pWarden)
    {
        EXPECT_EQ(m_pWarden->Release(), 0u);
    }
    EXPECT_TRUE(FindInvisibleWindows().empty()) << "a context of the manager's survived";
}

IGLContext* PluginTest::OwnContext()
{
    if (!m_pOwnContext)
        m_pOwnContext = m_pWarden->GetSharedContext(GLContext());
    if (m_pOwnContext)
        m_pOwnContext->MakeCurrent();
    return m_pOwnContext;
}
