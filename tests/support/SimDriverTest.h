// The simulated driver's fixture, the first of the unit tests' stack: the driver reset to its
// defaults, a hidden window with its pixel format and the contexts made on it, and the call log read
// by function. The driver's own tests use it as it is; SimGLTest adds the library's holders.
#pragma once

#include "support/GLEntryPoints.h"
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

    // The extension entry points, looked up at the first call of the test, which needs a context
    // current; the driver's addresses stay valid across its contexts and resets.
    const GLEntryPoints& EntryPoints();

    // glGetIntegerv of one value.
    static GLint Integer(GLenum name);

    // The logged calls of one function, in order.
    std::vector<std::string> Calls(const std::string& function) const;

    SimGLControl m_sim;
    GLTestWindow m_window;

private:
    GLEntryPoints m_entryPoints;
    bool m_bEntryPoints = false;
};
