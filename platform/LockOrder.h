// LockOrder: the one order in which the library's locks are taken, and in a checking build its check
// at every entry: a thread that waits for a lock while it holds one that comes later in the order ends
// the process with a line that names both. Entering a lock the thread holds already, another lock of
// the same rank (the passes take every context's part in one order of their own), or any lock without
// waiting (TryEnter) is never refused.
#pragma once

class CriticalSection;

// Outermost first.
enum class LockRank
{
    Unordered,   // outside the order: fixtures, the simulated driver
    HostContext, // a borrowed context's lock, which a plug-in holds around its calls to the manager
    Manager,     // the resource manager's lock, over every operation that spans contexts
    ContextPart, // a context's part of the cache: alone on the quick paths, under the manager's otherwise
    ShareGroup,  // the members of a share group, visited from a holder's work
    Window,      // the invisible window's thread slots
    Lookup,      // held for a look-up alone: the lock table's map, the made contexts' list
    Logger,      // the log, the innermost of all
};

namespace LockOrder
{
extern bool g_bChecked;
// Turns the check on, for the life of the process; a checking build calls it before any lock is taken.
void EnableChecks();
inline bool AreChecksOn()
{
    return g_bChecked;
}
// Work that runs only under a lock says so at its start: in a checking build, a thread that does not
// hold the lock ends the process with a line that names the lock and the work.
// (CriticalSection::ExpectHeld, ResourceCache's passes over every part.)
[[noreturn]] void ReportNotHeld(const char* pszLock, const char* pszWork);
// Before waiting for the lock, and once it is held or let go; lock.Enter, TryEnter and Leave call them.
void BeforeWait(const CriticalSection& lock);
void Entered(const CriticalSection& lock);
void Left(const CriticalSection& lock);
} // namespace LockOrder
