// The simulated driver's fixture, the first of the unit tests' stack: the driver reset to its
// defaults, a hidden window with its pixel format and the contexts made on it, and the call log read
// by function. The driver's own tests use it as it is; SimGLTest adds the library's holders.
#pragma once

#include "support/GLTestWindow.h"
#include "testing/simgl/SimGLControl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

class SimDriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new context on the window, made current on this thread.
    HGLRC MakeCurrentContext();

    // An entry point of the current context, cast to its type (null when not served).
    template <typename Function> static Function Proc(const char* pszName)
    {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(wglGetProcAddress(pszName)));
    }

    // glGetIntegerv of one value.
    static GLint Integer(GLenum name);

    // The logged calls of one function, in order.
    std::vector<std::string> Calls(const std::string& function) const;

    SimGLControl m_sim;
    GLTestWindow m_window;
};
