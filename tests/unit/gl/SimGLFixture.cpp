// The unit tests' fixture on the simulated driver, and the log capture.
#include "SimGLFixture.h"

#include "IGlobalLogger.h"
#include "WardenExports.h"

#include <algorithm>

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

LogCapture::LogCapture() : m_switch(true)
{
    GetGlobalLogger()->AddStream(&m_stream, LOG_INFO);
}

LogCapture::~LogCapture()
{
    GetGlobalLogger()->RemoveStream(&m_stream);
}

std::vector<std::string> LogCapture::Texts() const
{
    static const std::string kTextStart = "Text = '";
    static const std::string kTextEnd = "'; SrcFile = '";
    std::vector<std::string> texts;
    std::istringstream lines(m_stream.str());
    for (std::string line; std::getline(lines, line);)
    {
        const size_t nStart = line.find(kTextStart);
        const size_t nEnd = line.rfind(kTextEnd);
        if (nStart != std::string::npos && nEnd != std::string::npos && nEnd >= nStart + kTextStart.size())
            texts.push_back(line.substr(nStart + kTextStart.size(), nEnd - nStart - kTextStart.size()));
    }
    return texts;
}

int LogCapture::Count(const std::string& text) const
{
    const std::vector<std::string> texts = Texts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

std::vector<std::string> LogCapture::Lines(const std::string& text) const
{
    std::vector<std::string> found;
    std::istringstream lines(m_stream.str());
    for (std::string line; std::getline(lines, line);)
        if (line.find("Text = '" + text + "'; SrcFile") != std::string::npos)
            found.push_back(line);
    return found;
}
