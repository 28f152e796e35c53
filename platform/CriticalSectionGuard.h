// CriticalSectionGuard: enters a critical section for the life of a block and leaves it on every way
// out; a section whose allocation failed is not entered.
#pragma once

#include "platform/CriticalSection.h"

#include <windows.h>

class CriticalSectionGuard
{
public:
    explicit CriticalSectionGuard(const CriticalSection& lock) : m_pLock(lock.Get())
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
