// ContextRecord: what the resource manager keeps for one rendering context it knows, made by it (on its
// own or sharing a host context's names) or borrowed from the host: the holder it owns, whether a caller
// holds it, since when it is free, and for a borrowed one its uses and the context to put back. A record
// is born in ContextRecords, handed out and given back by its callers, and retired in one place
// (ResourceWarden::Retire), with its part of the cache and its lock.
#pragma once

#include "GLContext.h"

#include <windows.h>

#include <memory>

class GLContextHolder;

class ContextRecord
{
public:
    enum class Kind
    {
        Unshared, // made without a context to share with
        Shared,   // made to share objects with m_globalContext
        External, // a host context, borrowed
    };

    // globalContext: for a shared record the argument exactly as it was passed.
    ContextRecord(Kind kind, std::unique_ptr<GLContextHolder> pHolder, const GLContext& globalContext);
    ~ContextRecord();
    ContextRecord(const ContextRecord&) = delete;
    ContextRecord& operator=(const ContextRecord&) = delete;

    Kind GetKind() const { return m_kind; }
    bool IsMade() const { return m_kind != Kind::External; }
    GLContextHolder* Holder() const { return m_pHolder.get(); }
    HGLRC GetRC() const;
    const GLContext& GlobalContext() const { return m_globalContext; }

    // Whether a caller holds the context. Every caller that names the same context to share with gets
    // the one shared record, so each caller's use counts: it is held until the last gives it back.
    bool HasCallers() const { return m_nCallers > 0; }
    void Take() { m_nCallers = m_kind == Kind::Shared ? m_nCallers + 1 : 1; }
    void GiveBack()
    {
        if (m_nCallers > 0)
            m_nCallers = m_kind == Kind::Shared ? m_nCallers - 1 : 0;
    }
    // At unload nobody can hold a context any more.
    void ForgetUses() { m_nCallers = 0; }

    // A made context: when the last caller gave it back, for the age pass.
    DWORD m_dwFreeSince = 0;

    // A borrowed context: its starts not finished yet, whether a get is not released yet, and the
    // context current on the getting thread before, which the release puts back.
    int m_nStartsNotFinished = 1;
    bool m_bGetNotReleased = false;
    GLContext m_previousContext;

private:
    const Kind m_kind;
    const std::unique_ptr<GLContextHolder> m_pHolder;
    const GLContext m_globalContext;
    int m_nCallers = 0;
};
