// The context manager's two operations.
#include "Common/OpenGLHelpers/manager/ContextWarden.h"

#include "Common/OpenGLHelpers/holder/ContextSwitch.h"
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "platform/InterfaceTable.h"


// Serves a global object whose only state is a reference to the invisible window, handing its work
// to that window or ContextSwitch.
HRESULT STDMETHODCALLTYPE ContextWarden::QueryInterface(REFIID riid, void** ppv) noexcept
{
    static const IID* const kIds[] = {&IID_IContextWarden};
    return QueryInterfaceByTable(this, riid, ppv, kIds);
}

ULONG STDMETHODCALLTYPE ContextWarden::AddRef() noexcept
{
    // A constant, since references do not decide the global's lifetime.
    return 1;
}

ULONG STDMETHODCALLTYPE ContextWarden::Release() noexcept
{
    return 1;
}

int STDMETHODCALLTYPE ContextWarden::EnsureHiddenWindow() noexcept
{
    m_window.Ensure();
    return 0;
}

BOOL STDMETHODCALLTYPE ContextWarden::ClearCurrentContext() noexcept
{
    // The default-constructed GLContext stands for no context.
    return ContextSwitch::MakeCurrent(GLContext()) ? TRUE : FALSE;
}
