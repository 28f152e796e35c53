// Fixture of the simulated driver's own tests: the driver reset to its defaults, a hidden window
// with its pixel format, and contexts made on it.
#pragma once

#include "support/GLTestWindow.h"
#include "testing/simgl/SimGLControl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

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

    SimGLControl m_sim;
    GLTestWindow m_window;
};
