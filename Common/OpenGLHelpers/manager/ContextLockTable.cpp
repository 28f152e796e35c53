// The table of host contexts' locks and their users.
#include "Common/OpenGLHelpers/manager/ContextLockTable.h"

#include "platform/CriticalSectionGuard.h"

#include <iterator>
#include <new>

// Keeps the host contexts' locks in a map, each with a count of the threads' uses and a mark for a
// retired context. Join counts the caller and returns the lock for it to enter, TryLock counts and
// enters in one call, and Leave undoes both. Apart from DeleteAll, a working lock is erased only
// when it is retired and its count is zero, whichever of the two comes last.
const CriticalSection* ContextLockTable::Join(const GLContext& context, bool bRegistered)
{
    CriticalSectionGuard guard(m_mapLock);
    try
    {
        auto found = m_entries.find(context);
        if (found == m_entries.end())
        {
            Entry entry;
            entry.pLock.reset(new CriticalSection(0, LockRank::HostContext, "a host context's lock"));
            // bRegistered matters only when the entry is made. An entry born retired needs no
            // later Retire: it goes as soon as its count is back at zero.
            entry.bRetired = !bRegistered;
            found = m_entries.emplace(context, std::move(entry)).first;
        }
        // An entry without a working section is taken out again, so that the next Join tries
        // afresh.
        if (!found->second.pLock->Get())
        {
            m_entries.erase(found);
            return nullptr;
        }
        // Counted before the map's lock is released and before the caller waits, so that a Retire
        // in between finds a user and keeps the section.
        ++found->second.nUsers;
        return found->second.pLock.get();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

bool ContextLockTable::TryLock(const GLContext& context, bool bRegistered)
{
    const CriticalSection* pLock = Join(context, bRegistered);
    if (!pLock || pLock->TryEnter())
        return true;
    CriticalSectionGuard guard(m_mapLock);
    const auto found = m_entries.find(context);
    // The context may have been retired since Join, which makes this thread the last user and the
    // one that has to erase the entry.
    --found->second.nUsers;
    DeleteIfUnused(found);
    return false;
}

bool ContextLockTable::Leave(const GLContext& context)
{
    CriticalSectionGuard guard(m_mapLock);
    const auto found = m_entries.find(context);
    if (found == m_entries.end() || !found->second.pLock->IsHeldByThisThread())
        return false;
    // Left and counted off under the map's lock, so that no other thread can count the section unused
    // and delete it while this one is still leaving it.
    found->second.pLock->Leave();
    --found->second.nUsers;
    // With a retired lock and two users, the first Leave brings the count to 1 and keeps the
    // entry; the second brings it to 0 and erases it.
    DeleteIfUnused(found);
    return true;
}

void ContextLockTable::Retire(const GLContext& context)
{
    CriticalSectionGuard guard(m_mapLock);
    const auto found = m_entries.find(context);
    if (found == m_entries.end())
        return;
    found->second.bRetired = true;
    DeleteIfUnused(found);
}

void ContextLockTable::RetireAll()
{
    CriticalSectionGuard guard(m_mapLock);
    for (auto entry = m_entries.begin(); entry != m_entries.end();)
    {
        entry->second.bRetired = true;
        // The successor is taken first because DeleteIfUnused may erase the entry, which
        // invalidates its iterator but no other in the map.
        const auto next = std::next(entry);
        DeleteIfUnused(entry);
        entry = next;
    }
}

void ContextLockTable::DeleteAll()
{
    CriticalSectionGuard guard(m_mapLock);
    m_entries.clear();
}

bool ContextLockTable::Has(const GLContext& context) const
{
    CriticalSectionGuard guard(m_mapLock);
    return m_entries.count(context) != 0;
}

std::string ContextLockTable::CheckInvariants() const
{
    CriticalSectionGuard guard(m_mapLock);
    for (const auto& entry : m_entries)
    {
        if (!entry.second.pLock || !entry.second.pLock->Get())
            return "an entry has no lock";
        if (entry.second.nUsers < 0)
            return "a lock has a negative count of users";
        if (entry.second.bRetired && entry.second.nUsers == 0)
            return "a retired lock without users was kept";
    }
    return std::string();
}

void ContextLockTable::DeleteIfUnused(std::map<GLContext, Entry>::iterator entry)
{
    if (entry->second.nUsers == 0 && entry->second.bRetired)
        m_entries.erase(entry);
}
