// The frame of every exported GL and WGL call: count and log it, raise the configured fault
// before any lock is held (so that a handler that jumps out of the driver leaves it usable),
// then hold the driver's lock for the call and find the calling thread's current context.
#pragma once

#include "testing/simgl/CallArgs.h"
#include "testing/simgl/SimDriver.h"

class SimCall
{
public:
    template <typename... Args>
    explicit SimCall(const char* pszFunction, const Args&... args) : m_pDriver(&SimDriver::Instance())
    {
        if (m_pDriver->Record(pszFunction, CallArgs::Format(args...)))
            RaiseAccessViolation();
        EnterCriticalSection(m_pDriver->Lock());
        m_pContext = m_pDriver->CurrentContext();
    }
    ~SimCall() { LeaveCriticalSection(m_pDriver->Lock()); }
    SimCall(const SimCall&) = delete;
    SimCall& operator=(const SimCall&) = delete;

    SimDriver& Driver() const { return *m_pDriver; }
    // Null when no context is current on this thread: GL calls then do nothing.
    SimContext* Context() const { return m_pContext; }

private:
    static void RaiseAccessViolation();

    SimDriver* m_pDriver;
    SimContext* m_pContext;
};
