// Trace scopes, silent while the DynamicLog switch is off.
#include "log/LogScope.h"

#include "log/DynamicLog.h"
#include "log/GlobalLogger.h"

LogScope::LogScope(const char* pszScopeName) : LogScope(pszScopeName, &g_globalLogger) {}

LogScope::LogScope(const char* pszScopeName, IGlobalLogger* pLogger) : m_pLogger(pLogger)
{
    if (!g_bDynamicLog)
        return;
    // The ResourceWarden still opens scopes from its destructor, after the logger is gone.
    if (GlobalLogger::IsDestroyed(m_pLogger))
        m_pLogger = nullptr;
    if (m_pLogger)
        m_pLogger->EnterScope(pszScopeName);
}

LogScope::~LogScope()
{
    if (g_bDynamicLog && m_pLogger)
        m_pLogger->LeaveScope();
}

size_t LogScope::OpenDepth()
{
    if (!g_bDynamicLog || GlobalLogger::IsDestroyed(&g_globalLogger))
        return 0;
    return g_globalLogger.ScopeDepth();
}

void LogScope::CloseDownTo(size_t nDepth)
{
    if (g_bDynamicLog && !GlobalLogger::IsDestroyed(&g_globalLogger))
        g_globalLogger.LeaveScopesDownTo(nDepth);
}
