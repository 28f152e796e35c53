// The fixture of the GL access layer's unit tests: the simulated driver reset to its defaults, one
// hidden window, and holders on contexts made on it.
#pragma once

#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "support/GLTestWindow.h"
#include "support/LogCapture.h"
#include "testing/simgl/SimGLControl.h"

#include <gtest/gtest.h>

#include <memory>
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
    GLTestWindow m_window;
    std::vector<std::unique_ptr<GLContextHolder>> m_holders;
};
