// ContextLockTable: one lock per external context, which plug-ins enter around work that other
// threads must not interleave with on that context. A lock outlives its context's record while a
// thread still holds or waits for it, so that no thread is ever left in a deleted section.
#pragma once

#include "GLContext.h"
#include "platform/CriticalSection.h"

#include <map>
#include <memory>
#include <string>

class ContextLockTable
{
public:
    ContextLockTable() = default;
    ContextLockTable(const ContextLockTable&) = delete;
    ContextLockTable& operator=(const ContextLockTable&) = delete;

    // The host context's lock, made at its first use, with the caller counted as a user until its Leave;
    // bRegistered tells whether the context has a record now (a lock for a context without one goes
    // at its last Leave). Null when memory ran out: the caller then runs unlocked.
    const CriticalSection* Join(const GLContext& context, bool bRegistered);
    // Enters the host context's lock only when no other thread holds it: true when entered (or when memory
    // ran out and the caller runs unlocked), false when busy, with the caller not counted then.
    bool TryLock(const GLContext& context, bool bRegistered);
    // Leaves the host context's lock when this thread holds it and counts the caller off; false when it
    // does not hold it.
    bool Leave(const GLContext& context);
    // The context's record is gone: its lock goes now, or when its last user leaves it.
    void Retire(const GLContext& context);
    // Every context's record is gone: each lock goes now, or when its last user leaves it.
    void RetireAll();
    // Deletes every lock unentered: for an unload, after which nobody can hold one.
    void DeleteAll();

    bool Has(const GLContext& context) const;
    // Empty when every entry has a lock and no negative count; otherwise what is wrong.
    std::string CheckInvariants() const;

private:
    struct Entry
    {
        std::unique_ptr<CriticalSection> pLock;
        int nUsers = 0;
        bool bRetired = false;
    };

    // With m_mapLock held.
    void DeleteIfUnused(std::map<GLContext, Entry>::iterator entry);

    std::map<GLContext, Entry> m_entries;
    // Guards the map. Held only for lookups, never while waiting for a host context's lock, so that a
    // thread holding a host context's lock can always leave it.
    CriticalSection m_mapLock{0, LockRank::Lookup, "the host contexts' lock table"};
};
