// ContextRecords: the resource manager's one registry of the contexts it made or borrowed. A record
// owns its holder; a context is found by its rendering context, by its holder or by the context it
// shares names with, and the holders of one share group are kept in one ShareGroup.
#pragma once

#include "GLContext.h"
#include "platform/CriticalSection.h"

#include <memory>
#include <vector>

class GLContextHolder;
class ShareGroup;
struct IGLContext;

class ContextRecords
{
public:
    // One record per context; it owns the holder, which only the context teardown deletes.
    struct BaseContextState
    {
        bool m_bUsed = false; // a caller holds the context
        GLContextHolder* m_pHolder = nullptr;
        // When the last caller gave a made context back: a context free for long goes (the age pass).
        DWORD m_dwFreeSince = 0;

        virtual ~BaseContextState() = default;
        virtual bool IsUsed() const { return m_bUsed; }
        // A caller takes the context, or gives its use back.
        virtual void Take() { m_bUsed = true; }
        virtual void GiveBack() { m_bUsed = false; }
        // At unload nobody can hold a context any more.
        virtual void ForgetUses() { m_bUsed = false; }
    };

    // A context made to share objects with m_globalContext, the argument exactly as it was passed.
    // Every caller that names the same context gets this one record, so each caller's use counts: the
    // context is held until the last of them gives it back.
    struct SharedContextState : BaseContextState
    {
        GLContext m_globalContext;
        int m_nUses = 0;

        bool IsUsed() const override { return m_nUses > 0; }
        void Take() override { ++m_nUses; }
        void GiveBack() override
        {
            if (m_nUses > 0)
                --m_nUses;
        }
        void ForgetUses() override { m_nUses = 0; }
    };

    // A context made without one to share with.
    struct ContextState : BaseContextState
    {
    };

    // A borrowed host context.
    struct ExternalContextState : BaseContextState
    {
        GLContext m_previousContext;
        int m_useCount = 1;
        // Between a GetExternalContext and its ReleaseExternalContext.
        bool m_bHandedOut = false;
    };

    ContextRecords() = default;
    ContextRecords(const ContextRecords&) = delete;
    ContextRecords& operator=(const ContextRecords&) = delete;

    // The record a request for a made context can take: the one made to share with globalContext, in
    // use or not, or for a null rendering context any unshared one no caller holds.
    BaseContextState* FindReusable(const GLContext& globalContext);
    // Only a holder that a record owns is found: any other pointer may be anything at all.
    BaseContextState* FindByHolder(const IGLContext* pContext);
    ExternalContextState* FindExternalByHolder(const IGLContext* pContext);
    ExternalContextState* FindExternal(const GLContext& context);
    // The first kind of record that knows the context decides: made, shared, then external.
    const BaseContextState* FindByRenderingContext(HGLRC hRC) const;
    // Whether a caller holds the context; the device context is not compared.
    bool IsBusy(HGLRC hRC) const;

    // Records a context the manager made, taken by its caller, its holder joined to the share group
    // of globalContext when there is one. Throws std::bad_alloc with nothing changed.
    void AddMade(const GLContext& globalContext, GLContextHolder* pHolder);
    // Records a host context, in use, its holder joined to any share group its context is part of.
    // Throws std::bad_alloc with nothing changed.
    ExternalContextState& AddExternal(GLContextHolder* pHolder);
    // Drops the record of the holder, which the caller deletes.
    void EraseExternal(const GLContextHolder* pHolder);

    bool HasMade() const { return !m_contexts.empty() || !m_sharedContexts.empty(); }
    // Whether the manager made the rendering context. Safe on any thread without the manager's lock:
    // its own lock is held for the look-up alone, never across a driver call.
    bool IsMade(HGLRC hRC) const;
    bool HasExternal() const { return !m_externalContexts.empty(); }
    // The records a caller holds.
    int CountHeld() const;
    void ForgetUses();

    // Calls erase(record) for every made context, unshared ones first; a record for which it answers
    // true leaves the registry (the caller has deleted its context and its holder).
    template <typename Erase>
    void EraseMadeIf(Erase erase)
    {
        // The rendering context is read before erase deletes the holder.
        const auto eraseAndForget = [&](BaseContextState& record) {
            const HGLRC hRC = RenderingContextOf(record);
            if (!erase(record))
                return false;
            ForgetMade(hRC);
            return true;
        };
        EraseIf(m_contexts, eraseAndForget);
        EraseIf(m_sharedContexts, eraseAndForget);
    }
    // Calls visit(record) for every context the manager made, unshared ones first.
    template <typename Visit>
    void ForEachMade(Visit visit)
    {
        for (ContextState& record : m_contexts)
            visit(static_cast<BaseContextState&>(record));
        for (SharedContextState& record : m_sharedContexts)
            visit(static_cast<BaseContextState&>(record));
    }
    // Deletes every holder and forgets every record.
    void DeleteAll();

private:
    template <typename Record, typename Erase>
    static void EraseIf(std::vector<Record>& records, Erase erase)
    {
        for (size_t i = 0; i < records.size();)
        {
            if (erase(static_cast<BaseContextState&>(records[i])))
                records.erase(records.begin() + i);
            else
                ++i;
        }
    }

    // The share group the context named is part of: that of a holder of that context, or the one
    // that shares its names; null when there is none yet.
    std::shared_ptr<ShareGroup> FindShareGroup(HGLRC hRC) const;
    template <typename Visit>
    void ForEach(Visit visit) const;
    void AddMadeRecord(const GLContext& globalContext, GLContextHolder* pHolder);
    void ForgetMade(HGLRC hRC);
    static HGLRC RenderingContextOf(const BaseContextState& record);

    std::vector<SharedContextState> m_sharedContexts;
    std::vector<ContextState> m_contexts;
    std::vector<ExternalContextState> m_externalContexts;
    CriticalSection m_madeLock;
    std::vector<HGLRC> m_made;
};
