// LogMessage: one printf-style record with its source position, written in an open LogScope.
#pragma once

#include "log/LogScope.h"

// Formats with the C99 rules of the runtime's vsnprintf. Does nothing while the DynamicLog switch is off, or without a logger, source path or format. The
// text is cut after 20479 characters and the "path#line" reference after 255.
void LogMessage(const char* pszSourcePath, int nLine, const LogScope& scope, int nLevel, const char* pszFormat, ...)
#ifdef __GNUC__
    __attribute__((format(gnu_printf, 5, 6)))
#endif
    ;

// The usual call: the record carries the file and line of the call.
#define LOG_MESSAGE(scope, level, ...) LogMessage(__FILE__, __LINE__, (scope), (level), __VA_ARGS__)
