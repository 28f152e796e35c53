// The resource manager's unit-test fixture.
#include "support/ManagerTest.h"

#include "IGlobalLogger.h"
#include "WardenExports.h"
#include "platform/ModuleInstance.h"
#include "support/InvisibleWindows.h"

void ManagerTest::SetUp()
{
    SimGLTest::SetUp();
    // DllMain never runs in a test executable; the window class is registered with this module.
    g_hInstance = GetModuleHandleA(nullptr);
    MakeManager();
}

void ManagerTest::TearDown()
{
    wglMakeCurrent(nullptr, nullptr);
    m_pWarden.reset();
    SimGLTest::TearDown();
}

void ManagerTest::MakeManager()
{
    m_pWarden = std::make_unique<ResourceWarden>(m_invisibleWindow);
    m_pWarden->AddRef();
}

GLContext ManagerTest::PluginContext()
{
    return GLContext(MakeCurrentContext(), m_window.DeviceContext());
}

size_t ManagerTest::InvisibleWindowCount()
{
    return FindInvisibleWindows().size();
}

::testing::AssertionResult NoScopeLeftOpen()
{
    if (GetGlobalLogger()->LeaveScope())
        return ::testing::AssertionFailure() << "a scope was left open";
    return ::testing::AssertionSuccess();
}
