// Sets the DynamicTrace switch for one test and puts the previous value back.
#pragma once

#include "log/DynamicLog.h"

class ScopedDynamicTrace
{
public:
    explicit ScopedDynamicTrace(bool bOn) : m_bPrevious(g_bDynamicTrace) { g_bDynamicTrace = bOn; }
    ~ScopedDynamicTrace() { g_bDynamicTrace = m_bPrevious; }

    ScopedDynamicTrace(const ScopedDynamicTrace&) = delete;
    ScopedDynamicTrace& operator=(const ScopedDynamicTrace&) = delete;

private:
    bool m_bPrevious;
};
