// LogScope: a trace scope on the caller's stack, entered on the logger while the DynamicLog switch is
// on and left on every way out of the block.
#pragma once

#include "IGlobalLogger.h"

#include <cstddef>

class LogScope
{
public:
    // Scopes on the library's own logger.
    explicit LogScope(const char* pszScopeName);

    // pLogger may be null; the scope and its messages are then silent.
    LogScope(const char* pszScopeName, IGlobalLogger* pLogger);
    ~LogScope();

    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

    IGlobalLogger* GetLogger() const { return m_pLogger; }

    // The scopes this thread has open on the library's logger, and closing them down to nDepth after
    // a jump that skipped their destructors. Nothing while the switch is off or the logger is gone.
    static size_t OpenDepth();
    static void CloseDownTo(size_t nDepth);

private:
    IGlobalLogger* m_pLogger;
};
