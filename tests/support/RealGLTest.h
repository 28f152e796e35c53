// The fixture of the white-box tests on Mesa: a hidden window with the contexts made on it, and a
// holder initialised on one of them as the library's own context or as a host's.
#pragma once

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "support/GLEntryPoints.h"
#include "support/GLTestWindow.h"

#include <gtest/gtest.h>

class RealGLTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new context on the window, current on this thread.
    HGLRC MakeCurrentContext();
    // m_holder on a new context current on this thread, initialised as the library's own context or,
    // with bExternal, as a host's; false when any step fails.
    bool InitializeHolder(bool bExternal = false);
    // The extension entry points, looked up at the first call of the test, which needs a context
    // current.
    const GLEntryPoints& EntryPoints();

    GLTestWindow m_window;
    GLContextHolder m_holder;

private:
    GLEntryPoints m_entryPoints;
    bool m_bEntryPoints = false;
};
