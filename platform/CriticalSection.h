// CriticalSection: a Win32 critical section on the heap for the life of its owner. A failed
// allocation leaves it without a section, and every guard over it then runs unlocked: an object whose
// lock could not be made works without one rather than not at all.
#pragma once

#include <windows.h>

class CriticalSection
{
public:
    // A spin count lets a thread that finds the section held spin that many times before it waits in
    // the kernel, so a short hold costs no round trip; 0 waits at once.
    explicit CriticalSection(DWORD dwSpinCount = 0);
    ~CriticalSection();

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Null when the allocation failed.
    CRITICAL_SECTION* Get() const { return m_pSection; }
    // Enter and leave it; a section whose allocation failed is not entered.
    void Enter() const
    {
        if (m_pSection)
            EnterCriticalSection(m_pSection);
    }
    void Leave() const
    {
        if (m_pSection)
            LeaveCriticalSection(m_pSection);
    }

    // Only the owner may leave a critical section; a leave by any other thread corrupts it. Only the
    // owner ever writes its own id there, so the unlocked read cannot mistake another thread for it.
    bool IsHeldByThisThread() const;
    // Held by this thread, and not re-entered: leaving it once frees it for other threads.
    bool IsHeldOnceByThisThread() const;

private:
    CRITICAL_SECTION* m_pSection;
};
