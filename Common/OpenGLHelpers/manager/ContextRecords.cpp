// The registry of the resource manager's contexts.
#include "Common/OpenGLHelpers/manager/ContextRecords.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/holder/ShareGroup.h"
#include "platform/CriticalSectionGuard.h"

#include <algorithm>

// Searches the records one by one in the order they were added, the first match winning and null
// meaning none, and keeps a second list of the made contexts' handles beside them. New records
// pass through Add and single removals through EraseAt; AddMade, EraseAt and DeleteAll keep the
// two lists in step. Only the handle list is locked here, so callers must keep other threads away
// from the records while they search or change them.
template <typename Match>
ContextRecord* ContextRecords::FindFirst(Match match) const
{
    const auto found =
        std::find_if(m_records.begin(), m_records.end(),
                     [&match](const std::unique_ptr<ContextRecord>& pRecord) { return match(*pRecord); });
    return found != m_records.end() ? found->get() : nullptr;
}

ContextRecord* ContextRecords::FindReusable(const GLContext& globalContext)
{
    // A shared record can be returned while others hold it because Take adds to its count. On an
    // unshared one Take just sets the count to 1, so a second caller would not be noticed and the
    // record has to be free.
    if (globalContext.GetRC())
        return FindFirst([&](const ContextRecord& record) {
            return record.GetKind() == ContextRecord::Kind::Shared && record.GlobalContext() == globalContext;
        });
    return FindFirst([](const ContextRecord& record) {
        return record.GetKind() == ContextRecord::Kind::Unshared && !record.HasCallers();
    });
}

ContextRecord* ContextRecords::FindByHolder(const IGLContext* pContext)
{
    return FindFirst([pContext](const ContextRecord& record) {
        // The pointer is only compared, not followed, so a stale or unknown one simply finds
        // nothing. The cast makes both sides addresses of the same base class.
        return static_cast<const IGLContext*>(record.Holder()) == pContext;
    });
}

ContextRecord* ContextRecords::FindExternalByHolder(const IGLContext* pContext)
{
    ContextRecord* pRecord = FindByHolder(pContext);
    return pRecord && !pRecord->IsMade() ? pRecord : nullptr;
}

ContextRecord* ContextRecords::FindExternal(const GLContext& context)
{
    return FindFirst([&context](const ContextRecord& record) {
        return !record.IsMade() && record.Holder()->GetGLContext() == context;
    });
}

const ContextRecord* ContextRecords::FindByRenderingContext(HGLRC hRC) const
{
    // One handle can have both a made and a borrowed record. The made one wins even when it was
    // recorded later, and IsBusy then goes by its callers alone.
    if (const ContextRecord* pMade =
            FindFirst([hRC](const ContextRecord& record) { return record.IsMade() && record.GetRC() == hRC; }))
        return pMade;
    return FindFirst([hRC](const ContextRecord& record) { return record.GetRC() == hRC; });
}

bool ContextRecords::IsBusy(HGLRC hRC) const
{
    const ContextRecord* pRecord = FindByRenderingContext(hRC);
    return pRecord && pRecord->HasCallers();
}

std::shared_ptr<ShareGroup> ContextRecords::FindShareGroup(HGLRC hRC) const
{
    const ContextRecord* pRecord = FindFirst([hRC](const ContextRecord& record) {
        // The root is compared too because a host context may have no record yet. If A was made to
        // share with host context H, recording H later finds A's group this way and joins it.
        return record.GetRC() == hRC || record.Holder()->GetShareGroup()->Root() == hRC;
    });
    return pRecord ? pRecord->Holder()->GetShareGroup() : nullptr;
}

bool ContextRecords::IsMade(HGLRC hRC) const
{
    CriticalSectionGuard guard(m_madeLock);
    return std::find(m_made.begin(), m_made.end(), hRC) != m_made.end();
}

bool ContextRecords::HasMade() const
{
    return FindFirst([](const ContextRecord& record) { return record.IsMade(); }) != nullptr;
}

bool ContextRecords::HasExternal() const
{
    return FindFirst([](const ContextRecord& record) { return !record.IsMade(); }) != nullptr;
}

void ContextRecords::AddMade(const GLContext& globalContext, std::unique_ptr<GLContextHolder>& pHolder)
{
    // Stays null for an unshared context; Add then joins nothing and the holder keeps the group it
    // has.
    std::shared_ptr<ShareGroup> pGroup;
    if (globalContext.GetRC())
    {
        pGroup = FindShareGroup(globalContext.GetRC());
        if (!pGroup)
            pGroup = std::make_shared<ShareGroup>(globalContext.GetRC());
    }
    // Read now, as Add moves the holder into the record and leaves pHolder empty.
    const HGLRC hRC = pHolder->GetGLContext().GetRC();
    {
        CriticalSectionGuard guard(m_madeLock);
        // Listed before the record exists: if this throws, nothing has to be undone, and if Add
        // throws, one pop_back undoes it.
        m_made.push_back(hRC);
    }
    try
    {
        const auto kind = globalContext.GetRC() ? ContextRecord::Kind::Shared : ContextRecord::Kind::Unshared;
        Add(kind, pHolder, globalContext, pGroup).Take();
    }
    catch (...)
    {
        CriticalSectionGuard guard(m_madeLock);
        // The last handle is still the one pushed above, provided that no other thread adds or
        // erases a record meanwhile.
        m_made.pop_back();
        throw;
    }
}

ContextRecord& ContextRecords::AddExternal(std::unique_ptr<GLContextHolder>& pHolder)
{
    ContextRecord& record =
        Add(ContextRecord::Kind::External, pHolder, GLContext(), FindShareGroup(pHolder->GetGLContext().GetRC()));
    record.Take();
    return record;
}

// The group is joined before the record takes the holder, so that a failure leaves the holder the
// caller's and nothing recorded.
ContextRecord& ContextRecords::Add(ContextRecord::Kind kind, std::unique_ptr<GLContextHolder>& pHolder,
                                   const GLContext& globalContext, const std::shared_ptr<ShareGroup>& pGroup)
{
    // With room reserved, the push_back below does not reallocate. A throw there would delete the
    // new record together with the holder it has just taken.
    m_records.reserve(m_records.size() + 1);
    if (pGroup)
        pHolder->JoinShareGroup(pGroup);
    m_records.push_back(std::unique_ptr<ContextRecord>(new ContextRecord(kind, std::move(pHolder), globalContext)));
    return *m_records.back();
}

void ContextRecords::Erase(const ContextRecord& record)
{
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].get() == &record)
        {
            EraseAt(i);
            return;
        }
}

void ContextRecords::EraseAt(size_t nIndex)
{
    const HGLRC hRC = m_records[nIndex]->GetRC();
    // Erasing a borrowed record must leave the list alone, since a made record with the same
    // handle may still need its entry.
    if (m_records[nIndex]->IsMade())
    {
        CriticalSectionGuard guard(m_madeLock);
        m_made.erase(std::remove(m_made.begin(), m_made.end(), hRC), m_made.end());
    }
    // Deletes the record with its holder and moves the later ones down by one, which is why
    // EraseMadeIf does not advance its index after an erasure.
    m_records.erase(m_records.begin() + nIndex);
}

int ContextRecords::CountHeld() const
{
    // Counts records, not callers: a shared record with three callers adds 1.
    return static_cast<int>(
        std::count_if(m_records.begin(), m_records.end(),
                      [](const std::unique_ptr<ContextRecord>& pRecord) { return pRecord->HasCallers(); }));
}

void ContextRecords::ForgetUses()
{
    for (const std::unique_ptr<ContextRecord>& pRecord : m_records)
        pRecord->ForgetUses();
}

std::string ContextRecords::CheckInvariants() const
{
    size_t nMade = 0;
    for (const std::unique_ptr<ContextRecord>& pRecord : m_records)
    {
        if (!pRecord->Holder() || !pRecord->GetRC())
            return "a context record has no holder or no rendering context";
        // A shared record must name the context it shares with, and the other two kinds must name
        // none.
        if ((pRecord->GetKind() == ContextRecord::Kind::Shared) != (pRecord->GlobalContext().GetRC() != nullptr))
            return "a made context's record and the context it shares names with disagree";
        if (!pRecord->IsMade() && (pRecord->m_nStartsNotFinished < 0 || (pRecord->m_bGetNotReleased && !pRecord->HasCallers())))
            return "a borrowed context's uses and its hand-out disagree";
        if (pRecord->IsMade() && !IsMade(pRecord->GetRC()))
            return "a made context is missing from the made contexts' list";
        nMade += pRecord->IsMade() ? 1 : 0;
    }
    // Taken only after the loop, as IsMade enters the same lock for each made record.
    CriticalSectionGuard guard(m_madeLock);
    // Every made record's handle was found above, so with distinct handles a difference in size
    // means a leftover: 2 made records and 3 handles leave one without a record.
    if (m_made.size() != nMade)
        return "the made contexts' list names a context without a record";
    return std::string();
}

void ContextRecords::DeleteAll()
{
    // The holders are deleted before the list's lock is taken, so their destructors do not run
    // under it; until the clear below, IsMade still answers true for their contexts.
    m_records.clear();
    CriticalSectionGuard guard(m_madeLock);
    m_made.clear();
}
