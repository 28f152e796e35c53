// Log scopes and their slices, silent while both switches are off.
#include "log/LogScope.h"

#include "log/DynamicLog.h"
#include "log/GlobalLogger.h"

LogScope::LogScope(const char* pszScopeName) : LogScope(pszScopeName, &g_globalLogger) {}

LogScope::LogScope(const char* pszScopeName, IGlobalLogger* pLogger) : m_pLogger(pLogger), m_pSlice(nullptr)
{
    if (g_dynamicSwitches.wEither)
        Open(pszScopeName);
}

// The slice holds the logger's work on the scope, which is the library's time too while it logs.
void LogScope::Open(const char* pszScopeName)
{
    if (g_bDynamicTrace)
        m_pSlice = g_traceRecorder.BeginSlice(pszScopeName ? pszScopeName : "");
    if (!g_bDynamicLog)
        return;
    // The ResourceWarden still opens scopes from its destructor, after the logger is gone.
    if (GlobalLogger::IsDestroyed(m_pLogger))
        m_pLogger = nullptr;
    if (m_pLogger)
        m_pLogger->EnterScope(pszScopeName);
}

// A slice begun before the trace file was written is not ended: its buffer may be gone.
void LogScope::Close()
{
    if (g_bDynamicLog && m_pLogger)
        m_pLogger->LeaveScope();
    if (m_pSlice && g_bDynamicTrace)
        TraceRecorder::EndSlice(m_pSlice);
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
