// CriticalSection: a Win32 critical section on the heap for the life of its owner. A failed
// allocation leaves it without a section, and every guard over it then runs unlocked: an object whose
// lock could not be made works without one rather than not at all.
#pragma once

#include "platform/LockOrder.h"

#include <windows.h>

class CriticalSection
{
public:
    // A spin count lets a thread that finds the section held spin that many times before it waits in
    // the kernel, so a short hold costs no round trip; 0 waits at once. The rank places it in the
    // library's lock order (LockOrder.h), and the name says what it guards, for the order's check.
    explicit CriticalSection(DWORD dwSpinCount = 0, LockRank rank = LockRank::Unordered,
                             const char* pszName = "an unordered lock");
    ~CriticalSection();

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Null when the allocation failed.
    CRITICAL_SECTION* Get() const { return m_pSection; }
    // Enter and leave it; a section whose allocation failed is not entered. TryEnter enters only a
    // section no other thread holds, and answers whether it did (true for one that failed its
    // allocation, which runs unlocked).
    void Enter() const
    {
        if (!m_pSection)
            return;
        const bool bChecked = IsChecked();
        if (bChecked)
            LockOrder::BeforeWait(*this);
        EnterCriticalSection(m_pSection);
        if (bChecked)
            LockOrder::Entered(*this);
    }
    bool TryEnter() const
    {
        if (!m_pSection)
            return true;
        if (!TryEnterCriticalSection(m_pSection))
            return false;
        if (IsChecked())
            LockOrder::Entered(*this);
        return true;
    }
    void Leave() const
    {
        if (!m_pSection)
            return;
        if (IsChecked())
            LockOrder::Left(*this);
        LeaveCriticalSection(m_pSection);
    }

    LockRank Rank() const { return m_rank; }
    const char* Name() const { return m_pszName; }

    // Only the owner may leave a critical section; a leave by any other thread corrupts it. Only the
    // owner ever writes its own id there, so the unlocked read cannot mistake another thread for it.
    bool IsHeldByThisThread() const
    {
        return m_pSection && m_pSection->OwningThread == reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(ThreadId()));
    }
    // Held by this thread, and not re-entered: leaving it once frees it for other threads.
    bool IsHeldOnceByThisThread() const;
    // At the start of work that runs only under this lock: in a checking build, the process ends with
    // the lock and the work named when this thread does not hold it.
    void ExpectHeld(const char* pszWork) const
    {
        if (LockOrder::AreChecksOn() && !IsHeldByThisThread())
            LockOrder::ReportNotHeld(m_pszName, pszWork);
    }

private:
    // GetCurrentThreadId without the call: the id sits in the thread's environment block, at 0x24 from
    // the FS segment on x86, where the quick paths read it several times per request.
    static DWORD ThreadId()
    {
#if defined(__GNUC__) && defined(__i386__)
        DWORD dwId;
        __asm__("movl %%fs:0x24, %0" : "=r"(dwId));
        return dwId;
#else
        return GetCurrentThreadId();
#endif
    }

    bool IsChecked() const { return m_rank != LockRank::Unordered && LockOrder::AreChecksOn(); }

    CRITICAL_SECTION* m_pSection;
    LockRank m_rank;
    const char* m_pszName;
};
