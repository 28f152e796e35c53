// The check of the lock order: the locks each thread holds, in the order it took them.
#include "platform/LockOrder.h"

#include "platform/CriticalSection.h"

#include <cstdio>
#include <cstdlib>

bool LockOrder::g_bChecked = false;

namespace
{
struct Held
{
    const CriticalSection* pLock;
    int nDepth;
};
// More locks than any road of the library holds at once; a thread past it is checked no further.
constexpr int kMostHeld = 64;
thread_local Held t_held[kMostHeld];
thread_local int t_nHeld = 0;

int IndexOf(const CriticalSection& lock)
{
    for (int i = 0; i < t_nHeld; ++i)
        if (t_held[i].pLock == &lock)
            return i;
    return -1;
}

[[noreturn]] void Report(const CriticalSection& waited, const CriticalSection& held)
{
    std::fprintf(stderr, "Lock order broken: %s waited for while holding %s, which comes after it\n", waited.Name(),
                 held.Name());
    std::fflush(stderr);
    std::abort();
}
} // namespace

void LockOrder::ReportNotHeld(const char* pszLock, const char* pszWork)
{
    std::fprintf(stderr, "Lock not held: %s runs only under %s\n", pszWork, pszLock);
    std::fflush(stderr);
    std::abort();
}

void LockOrder::EnableChecks()
{
    g_bChecked = true;
}

void LockOrder::BeforeWait(const CriticalSection& lock)
{
    if (IndexOf(lock) >= 0)
        return;
    for (int i = 0; i < t_nHeld; ++i)
        if (t_held[i].pLock->Rank() > lock.Rank())
            Report(lock, *t_held[i].pLock);
}

void LockOrder::Entered(const CriticalSection& lock)
{
    const int nIndex = IndexOf(lock);
    if (nIndex >= 0)
        ++t_held[nIndex].nDepth;
    else if (t_nHeld < kMostHeld)
        t_held[t_nHeld++] = {&lock, 1};
}

// Locks are let go in any order (a frame lets its context's lock go to wait for the manager's).
void LockOrder::Left(const CriticalSection& lock)
{
    const int nIndex = IndexOf(lock);
    if (nIndex < 0 || --t_held[nIndex].nDepth > 0)
        return;
    for (int i = nIndex + 1; i < t_nHeld; ++i)
        t_held[i - 1] = t_held[i];
    --t_nHeld;
}
