// The resource manager's unit-test fixture: the simulated driver and a window of the plug-in's (from
// SimGLTest), and a manager object of the test's own holding one reference, as after
// GetResourceWarden.
#pragma once

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "support/SimGLTest.h"

#include <gtest/gtest.h>

#include <memory>

class ManagerTest : public SimGLTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new manager in m_pWarden, holding one reference; the one place the tests make a manager.
    void MakeManager();

    // A context of the plug-in's own on the fixture's window, current on this thread.
    GLContext PluginContext();

    static GLContextHolder* HolderOf(IGLContext* pContext) { return static_cast<GLContextHolder*>(pContext); }
    static HGLRC ContextOf(IGLContext* pContext) { return pContext->GetContext()->GetRC(); }

    // The library's invisible windows that exist now.
    static size_t InvisibleWindowCount();

    InvisibleWindow m_invisibleWindow;
    std::unique_ptr<ResourceWarden> m_pWarden;
};

// Pops a scope the operation under test left open on this thread; only meaningful while logging.
::testing::AssertionResult NoScopeLeftOpen();
