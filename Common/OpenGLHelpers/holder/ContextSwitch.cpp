// Making a context current on this thread, with WGL's busy answer retried where that is wanted, and
// putting the caller's context and device context back.
#include "Common/OpenGLHelpers/holder/ContextSwitch.h"

#include "log/LogMessage.h"

#include <windows.h>

namespace
{
// The host's own thread usually gives a busy context up within a few milliseconds.
constexpr int kMaxBusyRetries = 20;
constexpr DWORD kBusyRetryWaitMs = 1;

bool IsCurrentPair(const GLContext& context)
{
    return wglGetCurrentContext() == context.GetRC() && wglGetCurrentDC() == context.GetDC();
}
} // namespace

ContextSwitch::ContextSwitch() : m_saved(Current()), m_bSwitched(false)
{
}

ContextSwitch::~ContextSwitch()
{
    if (m_bSwitched)
        Restore();
}

GLContext ContextSwitch::Current()
{
    return GLContext(wglGetCurrentContext(), wglGetCurrentDC());
}

bool ContextSwitch::To(const GLContext& context, WhenBusy whenBusy, const LogScope* pScope)
{
    if (!context.GetRC())
        return false;
    if (wglGetCurrentContext() == context.GetRC())
        return true;
    return ToNotCurrent(context, whenBusy, pScope);
}

bool ContextSwitch::ToNotCurrent(const GLContext& context, WhenBusy whenBusy, const LogScope* pScope)
{
    m_bSwitched = true;
    return MakeCurrent(context, whenBusy, pScope);
}

// A failed switch leaves no context current on Windows, so the saved one is put back either way.
bool ContextSwitch::Restore()
{
    if (IsCurrentPair(m_saved))
        return true;
    return MakeCurrent(m_saved);
}

// The last error is read only after a failed call: a successful one leaves an older error in place.
bool ContextSwitch::MakeCurrent(const GLContext& context, WhenBusy whenBusy, const LogScope* pScope)
{
    bool bMade = wglMakeCurrent(context.GetDC(), context.GetRC()) != FALSE;
    DWORD dwError = bMade ? ERROR_SUCCESS : GetLastError();
    for (int nRetries = 0; whenBusy == WhenBusy::Retry && !bMade && dwError == ERROR_BUSY && nRetries < kMaxBusyRetries;
         ++nRetries)
    {
        if (pScope)
            LOG_MESSAGE(*pScope, LOG_WARNING, "Cannot change context (LastError = %d)", static_cast<int>(dwError));
        Sleep(kBusyRetryWaitMs);
        bMade = wglMakeCurrent(context.GetDC(), context.GetRC()) != FALSE;
        dwError = bMade ? ERROR_SUCCESS : GetLastError();
    }
    return bMade;
}
