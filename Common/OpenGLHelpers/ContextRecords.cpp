// The registry of the resource manager's contexts.
#include "Common/OpenGLHelpers/ContextRecords.h"

#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "Common/OpenGLHelpers/ShareGroup.h"
#include "platform/CriticalSectionGuard.h"

#include <algorithm>

namespace
{
// Keeps the contexts in three vectors: those made without a global context, those made to share
// with one, and external ones. Adding a record takes its first use and, where sharing applies,
// joins the holder to a share group. Lookups go by holder, context or rendering context and return
// pointers into the vectors, which adding or erasing records can invalidate. The rendering
// contexts made here are also listed in m_made under a lock of its own.
template <typename Record, typename Match>
Record* FindFirst(std::vector<Record>& records, Match match)
{
    const auto found = std::find_if(records.begin(), records.end(), match);
    return found != records.end() ? &*found : nullptr;
}

auto OwnsHolder(const IGLContext* pContext)
{
    // Compares addresses without dereferencing pContext, so an unknown pointer simply finds
    // nothing.
    return [pContext](const ContextRecords::BaseContextState& record) {
        return static_cast<const IGLContext*>(record.m_pHolder) == pContext;
    };
}
} // namespace

// The order matters to lookups that keep the first match: unshared, shared, then external records.
template <typename Visit>
void ContextRecords::ForEach(Visit visit) const
{
    for (const ContextState& record : m_contexts)
        visit(record);
    for (const SharedContextState& record : m_sharedContexts)
        visit(record);
    for (const ExternalContextState& record : m_externalContexts)
        visit(record);
}

ContextRecords::BaseContextState* ContextRecords::FindReusable(const GLContext& globalContext)
{
    // A shared record is returned for the same global context even while in use; an unshared one
    // must be free.
    if (globalContext.GetRC())
        return FindFirst(m_sharedContexts,
                         [&](const SharedContextState& record) { return record.m_globalContext == globalContext; });
    return FindFirst(m_contexts, [](const ContextState& record) { return !record.IsUsed(); });
}

ContextRecords::BaseContextState* ContextRecords::FindByHolder(const IGLContext* pContext)
{
    if (BaseContextState* pRecord = FindFirst(m_contexts, OwnsHolder(pContext)))
        return pRecord;
    if (BaseContextState* pRecord = FindFirst(m_sharedContexts, OwnsHolder(pContext)))
        return pRecord;
    return FindExternalByHolder(pContext);
}

ContextRecords::ExternalContextState* ContextRecords::FindExternalByHolder(const IGLContext* pContext)
{
    return FindFirst(m_externalContexts, OwnsHolder(pContext));
}

ContextRecords::ExternalContextState* ContextRecords::FindExternal(const GLContext& context)
{
    return FindFirst(m_externalContexts, [&context](const ExternalContextState& record) {
        return record.m_pHolder->GetGLContext() == context;
    });
}

const ContextRecords::BaseContextState* ContextRecords::FindByRenderingContext(HGLRC hRC) const
{
    const BaseContextState* pFound = nullptr;
    ForEach([&](const BaseContextState& record) {
        // ForEach cannot stop early, so the null test on pFound keeps the first match.
        if (!pFound && record.m_pHolder && record.m_pHolder->GetGLContext().GetRC() == hRC)
            pFound = &record;
    });
    return pFound;
}

bool ContextRecords::IsBusy(HGLRC hRC) const
{
    const BaseContextState* pRecord = FindByRenderingContext(hRC);
    // A rendering context without a record counts as not busy.
    return pRecord && pRecord->IsUsed();
}

std::shared_ptr<ShareGroup> ContextRecords::FindShareGroup(HGLRC hRC) const
{
    std::shared_ptr<ShareGroup> pGroup;
    ForEach([&](const BaseContextState& record) {
        const std::shared_ptr<ShareGroup>& pMembers = record.m_pHolder->GetShareGroup();
        // Matching the root as well finds the group of a global context that has no record itself:
        // if B was made to share with A, asking for A gives B's group. Every record must have a
        // holder with a group here.
        if (!pGroup && (record.m_pHolder->GetGLContext().GetRC() == hRC || pMembers->Root() == hRC))
            pGroup = pMembers;
    });
    return pGroup;
}

bool ContextRecords::IsMade(HGLRC hRC) const
{
    // Touches only m_made, so the answer does not depend on the records' vectors.
    CriticalSectionGuard guard(m_madeLock);
    return std::find(m_made.begin(), m_made.end(), hRC) != m_made.end();
}

HGLRC ContextRecords::RenderingContextOf(const BaseContextState& record)
{
    return record.m_pHolder->GetGLContext().GetRC();
}

void ContextRecords::ForgetMade(HGLRC hRC)
{
    CriticalSectionGuard guard(m_madeLock);
    m_made.erase(std::remove(m_made.begin(), m_made.end(), hRC), m_made.end());
}

void ContextRecords::AddMade(const GLContext& globalContext, GLContextHolder* pHolder)
{
    {
        // Listed before its record exists, and the lock is released again before AddMadeRecord
        // runs.
        CriticalSectionGuard guard(m_madeLock);
        m_made.push_back(pHolder->GetGLContext().GetRC());
    }
    try
    {
        AddMadeRecord(globalContext, pHolder);
    }
    catch (...)
    {
        CriticalSectionGuard guard(m_madeLock);
        // Takes off the last entry, which relies on m_made being unchanged since the push above.
        m_made.pop_back();
        throw;
    }
}

void ContextRecords::AddMadeRecord(const GLContext& globalContext, GLContextHolder* pHolder)
{
    if (!globalContext.GetRC())
    {
        m_contexts.emplace_back();
        m_contexts.back().m_pHolder = pHolder;
        m_contexts.back().Take();
        return;
    }
    // Looked up before the new record is added, because FindShareGroup dereferences the holder of
    // every record.
    std::shared_ptr<ShareGroup> pGroup = FindShareGroup(globalContext.GetRC());
    // The first context made to share with this global context starts a group with the global one
    // as its root.
    if (!pGroup)
        pGroup = std::make_shared<ShareGroup>(globalContext.GetRC());
    m_sharedContexts.emplace_back();
    SharedContextState& record = m_sharedContexts.back();
    record.m_pHolder = pHolder;
    record.m_globalContext = globalContext;
    record.Take();
    try
    {
        pHolder->JoinShareGroup(pGroup);
    }
    catch (...)
    {
        // Without this, a failed join would leave a record pointing to a holder whose adding was
        // reported as failed.
        m_sharedContexts.pop_back();
        throw;
    }
}

ContextRecords::ExternalContextState& ContextRecords::AddExternal(GLContextHolder* pHolder)
{
    // Unlike AddMadeRecord, no group is created when none is found; the holder then keeps the one
    // it has.
    const std::shared_ptr<ShareGroup> pGroup = FindShareGroup(pHolder->GetGLContext().GetRC());
    m_externalContexts.emplace_back();
    ExternalContextState& record = m_externalContexts.back();
    record.m_pHolder = pHolder;
    record.Take();
    if (pGroup)
    {
        try
        {
            pHolder->JoinShareGroup(pGroup);
        }
        catch (...)
        {
            m_externalContexts.pop_back();
            throw;
        }
    }
    return record;
}

void ContextRecords::EraseExternal(const GLContextHolder* pHolder)
{
    // Only the record goes; the holder is not deleted, in contrast to DeleteAll.
    m_externalContexts.erase(
        std::remove_if(m_externalContexts.begin(), m_externalContexts.end(), OwnsHolder(pHolder)),
        m_externalContexts.end());
}

int ContextRecords::CountHeld() const
{
    int nHeld = 0;
    ForEach([&nHeld](const BaseContextState& record) { nHeld += record.IsUsed() ? 1 : 0; });
    return nHeld;
}

void ContextRecords::ForgetUses()
{
    for (ContextState& record : m_contexts)
        record.ForgetUses();
    for (SharedContextState& record : m_sharedContexts)
        record.ForgetUses();
    for (ExternalContextState& record : m_externalContexts)
        record.ForgetUses();
}

void ContextRecords::DeleteAll()
{
    // The holders are deleted while the records still name them, and the vectors are cleared
    // straight after, so that no lookup meets a deleted holder. A holder must therefore stand in
    // one record only.
    ForEach([](const BaseContextState& record) { delete record.m_pHolder; });
    m_contexts.clear();
    m_sharedContexts.clear();
    m_externalContexts.clear();
    CriticalSectionGuard guard(m_madeLock);
    m_made.clear();
}
