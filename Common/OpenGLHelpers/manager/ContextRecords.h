// ContextRecords: the resource manager's one registry of the contexts it made or borrowed, a record
// each (ContextRecord), in the order they were recorded. A context is found by its rendering context,
// by its holder or by the context it shares names with, and the holders of one share group are kept in
// one ShareGroup.
#pragma once

#include "Common/OpenGLHelpers/manager/ContextRecord.h"
#include "GLContext.h"
#include "platform/CriticalSection.h"

#include <memory>
#include <string>
#include <vector>

class GLContextHolder;
class ShareGroup;
struct IGLContext;

class ContextRecords
{
public:
    ContextRecords() = default;
    ContextRecords(const ContextRecords&) = delete;
    ContextRecords& operator=(const ContextRecords&) = delete;

    // The record a request for a made context can take: the one made to share with globalContext, in
    // use or not, or for a null rendering context any unshared one no caller holds.
    ContextRecord* FindReusable(const GLContext& globalContext);
    // Only a holder that a record owns is found: any other pointer may be anything at all.
    ContextRecord* FindByHolder(const IGLContext* pContext);
    ContextRecord* FindExternalByHolder(const IGLContext* pContext);
    ContextRecord* FindExternal(const GLContext& context);
    // A made context's record before a borrowed one's.
    const ContextRecord* FindByRenderingContext(HGLRC hRC) const;
    // Whether a caller holds the context; the device context is not compared.
    bool IsBusy(HGLRC hRC) const;

    // Records a context the manager made, taken by its caller, its holder joined to the share group
    // of globalContext when there is one. Throws std::bad_alloc with nothing changed (the holder is
    // still the caller's then).
    void AddMade(const GLContext& globalContext, std::unique_ptr<GLContextHolder>& pHolder);
    // Records a host context, in use, its holder joined to any share group its context is part of.
    // Throws std::bad_alloc with nothing changed.
    ContextRecord& AddExternal(std::unique_ptr<GLContextHolder>& pHolder);
    // The record leaves the registry and deletes its holder.
    void Erase(const ContextRecord& record);

    bool HasMade() const;
    // Whether the manager made the rendering context. Safe on any thread without the manager's lock:
    // its own lock is held for the look-up alone, never across a driver call.
    bool IsMade(HGLRC hRC) const;
    bool HasExternal() const;
    // The records a caller holds.
    int CountHeld() const;
    void ForgetUses();

    // Calls visit(record) for every made context, unshared ones first.
    template <typename Visit>
    void ForEachMade(Visit visit) const
    {
        for (ContextRecord::Kind kind : {ContextRecord::Kind::Unshared, ContextRecord::Kind::Shared})
            for (const std::unique_ptr<ContextRecord>& pRecord : m_records)
                if (pRecord->GetKind() == kind)
                    visit(*pRecord);
    }
    // Calls retire(record) for every made context, unshared ones first; a record for which it answers
    // true leaves the registry with its holder (the caller has deleted its context and retired what
    // else it had).
    template <typename Retire>
    void EraseMadeIf(Retire retire)
    {
        for (ContextRecord::Kind kind : {ContextRecord::Kind::Unshared, ContextRecord::Kind::Shared})
            for (size_t i = 0; i < m_records.size();)
            {
                ContextRecord& record = *m_records[i];
                if (record.GetKind() == kind && retire(record))
                    EraseAt(i);
                else
                    ++i;
            }
    }
    // Deletes every holder and forgets every record.
    void DeleteAll();

    // Empty when every record has a holder of its kind's context, the made contexts' list names the
    // made records' contexts and nothing else, and a borrowed record's counts agree; otherwise what is
    // wrong.
    std::string CheckInvariants() const;

private:
    template <typename Match>
    ContextRecord* FindFirst(Match match) const;
    // The share group the context named is part of: that of a holder of that context, or the one
    // that shares its names; null when there is none yet.
    std::shared_ptr<ShareGroup> FindShareGroup(HGLRC hRC) const;
    ContextRecord& Add(ContextRecord::Kind kind, std::unique_ptr<GLContextHolder>& pHolder,
                       const GLContext& globalContext, const std::shared_ptr<ShareGroup>& pGroup);
    void EraseAt(size_t nIndex);

    std::vector<std::unique_ptr<ContextRecord>> m_records;
    // The made contexts' rendering contexts, for the thread detach, which takes no lock held across a
    // driver call.
    CriticalSection m_madeLock{0, LockRank::Lookup, "the made contexts' list"};
    std::vector<HGLRC> m_made;
};
