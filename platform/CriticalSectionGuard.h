// RAII holder of a critical section that may be missing: objects whose lock allocation failed at
// construction run unlocked rather than not at all.
#pragma once

#include <windows.h>

class CriticalSectionGuard
{
public:
    explicit CriticalSectionGuard(CRITICAL_SECTION* pLock) : m_pLock(pLock)
    {
        if (m_pLock)
            EnterCriticalSection(m_pLock);
    }

    ~CriticalSectionGuard()
    {
        if (m_pLock)
            LeaveCriticalSection(m_pLock);
    }

    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CRITICAL_SECTION* m_pLock;
};
