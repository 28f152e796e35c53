// Set-up and helpers of the tests on the simulated driver.
#include "support/SimDriverTest.h"

// Puts the simulated driver back to its defaults before and after a test, with the window living
// in between. Contexts, entry points and the call log are then reached through the helpers, and a
// context must be current before entry points are looked up.
void SimDriverTest::SetUp()
{
    ASSERT_TRUE(m_sim.IsLoaded()) << "the opengl32.dll next to the test is not the simulated driver";
    m_sim.Reset();
    ASSERT_TRUE(m_window.Create()) << "error " << GetLastError();
}

void SimDriverTest::TearDown()
{
    // The context is released before its window goes, and the driver is reset last, when nothing
    // of the test uses it.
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

const GLEntryPoints& SimDriverTest::EntryPoints()
{
    if (!m_bEntryPoints)
        m_bEntryPoints = m_entryPoints.Load();
    EXPECT_TRUE(m_bEntryPoints) << "entry points are looked up while a context is current";
    return m_entryPoints;
}

GLint SimDriverTest::Integer(GLenum name)
{
    // Comes back unchanged if glGetIntegerv writes nothing, which keeps a refused query from
    // looking like a real 0.
    GLint nValue = -12345;
    glGetIntegerv(name, &nValue);
    return nValue;
}

std::vector<std::string> SimDriverTest::Calls(const std::string& function) const
{
    std::vector<std::string> calls;
    for (const std::string& line : m_sim.CallLog())
    {
        // The opening parenthesis is part of the comparison, so "glBindBuffer" does not pick up
        // calls of "glBindBufferARB".
        if (line.compare(0, function.size() + 1, function + "(") == 0)
            calls.push_back(line);
    }
    return calls;
}
