// LogScope: a scope on the caller's stack, entered on the logger while the DynamicLog switch is on,
// and a slice of the trace while the DynamicTrace switch is on, left on every way out of the block.
#pragma once

#include "IGlobalLogger.h"
#include "log/TraceRecorder.h"

#include <cstddef>

class LogScope
{
public:
    // Scopes on the library's own logger.
    explicit LogScope(const char* pszScopeName);

    // pLogger may be null; the scope and its messages are then silent, though it is still traced.
    LogScope(const char* pszScopeName, IGlobalLogger* pLogger);
    // While both switches are off, a scope costs one test of their word on the way in and one on the
    // way out.
    ~LogScope()
    {
        if (g_dynamicSwitches.wEither)
            Close();
    }

    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

    IGlobalLogger* GetLogger() const { return m_pLogger; }

    // The scopes this thread has open on the library's logger, and closing them down to nDepth after
    // a jump that skipped their destructors. Nothing while the switch is off or the logger is gone.
    static size_t OpenDepth();
    static void CloseDownTo(size_t nDepth);

private:
    void Open(const char* pszScopeName);
    void Close();

    IGlobalLogger* m_pLogger;
    TraceRecorder::Event* m_pSlice;
};
