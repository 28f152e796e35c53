// Sets the DynamicLog switch for one test and puts the previous value back.
#pragma once

#include "log/DynamicLog.h"

class ScopedDynamicLog
{
public:
    explicit ScopedDynamicLog(bool bOn) : m_bPrevious(g_bDynamicLog) { g_bDynamicLog = bOn; }
    ~ScopedDynamicLog() { g_bDynamicLog = m_bPrevious; }

    ScopedDynamicLog(const ScopedDynamicLog&) = delete;
    ScopedDynamicLog& operator=(const ScopedDynamicLog&) = delete;

private:
    bool m_bPrevious;
};
