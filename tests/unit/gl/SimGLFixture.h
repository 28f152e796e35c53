// The fixture of the GL access layer's unit tests: the simulated driver reset to its defaults, one
// hidden window, and holders on contexts made on it. Also a capture of the log records written
// while a test has the DynamicLog switch on.
#pragma once

#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "HiddenGLWindow.h"
#include "testing/simgl/SimGLControl.h"
#include "support/ScopedDynamicLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

class SimGLTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new context on the window, current on this thread.
    HGLRC MakeCurrentContext();
    // A holder on a new context, initialised with the driver as configured at this point.
    GLContextHolder& InitializedHolder(bool bExternal = false);
    // The same, and the result of Initialize.
    bool InitializeHolder(GLContextHolder& holder, bool bExternal = false);

    // An extension entry point of the current context, cast to its type.
    template <typename Function>
    Function EntryPoint(const char* pszName)
    {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(pszName)));
    }

    SimGLControl m_sim;
    HiddenGLWindow m_window;
    std::vector<HGLRC> m_contexts;
    std::vector<std::unique_ptr<GLContextHolder>> m_holders;
};

// Turns logging on for its life and collects the records of every level.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The Text value of every record, in order.
    std::vector<std::string> Texts() const;
    // Records whose text is exactly text.
    int Count(const std::string& text) const;
    // Whole lines, with level and scope path, for the records whose text is exactly text.
    std::vector<std::string> Lines(const std::string& text) const;

private:
    ScopedDynamicLog m_switch;
    std::ostringstream m_stream;
};
