// LogMessage: formats on the stack and hands the record to the scope's logger.
#include "log/LogMessage.h"

#include "log/DynamicLog.h"

#include <cstdarg>
#include <cstdio>

namespace
{
constexpr size_t kTextChars = 20480;
constexpr size_t kSourceChars = 256;
} // namespace

void LogMessage(const char* pszSourcePath, int nLine, const LogScope& scope, int nLevel, const char* pszFormat, ...)
{
    if (!g_bDynamicLog)
        return;
    IGlobalLogger* pLogger = scope.GetLogger();
    if (!pLogger || !pszSourcePath || !pszFormat)
        return;

    // Zero-filled, so a format the runtime rejects leaves an empty text rather than stack contents.
    char szText[kTextChars] = {};
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof szText, pszFormat, args);
    va_end(args);

    char szSource[kSourceChars] = {};
    std::snprintf(szSource, sizeof szSource, "%s#%d", pszSourcePath, nLine);

    const int keys[] = {LOG_KEY_TEXT, LOG_KEY_SRCFILE};
    const char* const values[] = {szText, szSource};
    pLogger->Log(nLevel, keys, values, 2);
}
