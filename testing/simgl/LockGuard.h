// Scoped ownership of the driver's critical section.
#pragma once

#include <windows.h>

// Enters the critical section when constructed and leaves it at scope end, also on an exception;
// the section must outlive the guard.
class LockGuard
{
public:
    explicit LockGuard(CRITICAL_SECTION* pLock) : m_pLock(pLock) { EnterCriticalSection(m_pLock); }
    ~LockGuard() { LeaveCriticalSection(m_pLock); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CRITICAL_SECTION* m_pLock;
};
