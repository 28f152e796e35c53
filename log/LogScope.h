// LogScope: a trace scope on the caller's stack, entered on the logger while the DynamicLog switch is
// on and left on every way out of the block.
#pragma once

#include "IGlobalLogger.h"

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

private:
    IGlobalLogger* m_pLogger;
};
