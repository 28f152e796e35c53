// CacheOperation: the frame that every operation of the resource manager opens, always in one order:
// the manager's lock, the operation's log scope, then the caller's holder with its context made
// current (the caller's own put back when the frame closes) and, while logging, the GL errors of earlier
// work drained, so that Finish reports the operation's own.
// In a checking build (CacheChecks.h) the outermost frame of a thread checks the cache's invariants
// when it opens and when it closes, and ends the process with the broken one reported.
//
// A request or a release that may be served on its context's part lock opens the frame WhenNeeded: the
// manager's lock is taken only by LockManager, once
// the operation finds it needs more than its context. While logging, the frame takes it at once, so
// that the log's records stay those of one operation at a time.
//
// An operation that changes its holder's bindings across several requests of its own (a render
// target, a read-back) holds its context's part lock for its whole body (LockContext), so that no pass over
// every context forgets a deleted object in that holder meanwhile. Its requests and give-backs, all on
// that context, find the lock held and do not enter it again; one that needs the manager's lock leaves
// the context's part lock, takes the manager's and then the context's again, the one order of the two.
#pragma once

#include "Common/OpenGLHelpers/holder/ContextSwitch.h"
#include "log/LogScope.h"
#include "platform/CriticalSectionGuard.h"

#include <optional>

class ContextCache;
class GLContextHolder;
class ResourceWarden;

class CacheOperation
{
public:
    enum class Locking
    {
        Now,
        WhenNeeded,
    };

    // No scope for a null name: the operation reports nothing of its own.
    CacheOperation(ResourceWarden& warden, const char* pszScope, Locking locking = Locking::Now);
    ~CacheOperation();

    CacheOperation(const CacheOperation&) = delete;
    CacheOperation& operator=(const CacheOperation&) = delete;

    // Takes the manager's lock, once.
    void LockManager();
    // After Enter: the entered holder's part lock for the rest of the frame, unless the manager's
    // lock is held already (which covers everything); a holder without a part of the cache yet takes
    // the manager's lock instead.
    void LockContext();
    bool IsManagerLocked() const { return m_lock.has_value(); }

    // The holder's context current here, and the holder the operation's; false for a null holder or a
    // context that cannot be made current.
    bool Enter(GLContextHolder* pHolder);
    // Work on one object: its context current; false when it has none or it cannot be made current.
    bool EnterContext(const GLContext& context);
    // Work that switches contexts itself: only the holder it works for.
    void SetHolder(GLContextHolder* pHolder);

    GLContextHolder* Holder() const { return m_pHolder; }
    // Only for an operation opened with a scope. While logging is off the scope is made when first
    // asked for, as it does nothing then.
    const LogScope& Scope() const
    {
        if (!m_scope)
            m_scope.emplace(m_pszScope);
        return *m_scope;
    }

    // The GL-error bracket, while logging: errors of earlier work drained (Enter does so too), and
    // Finish false when the work since raised one.
    void BeginGLWork();
    bool Finish();

private:
    // The outermost operation under the manager's lock tells it which context it puts back at its end.
    void NoteCallersContext();
    void CheckInvariants(const char* pszWhen) const;
    // Before and after an operation served without the manager's lock, in a checking build: its callers
    // ask g_bCacheChecksOn first, so that the product makes no call.
    void CheckInvariantsUnlocked(const char* pszWhen) const;

    ResourceWarden& m_warden;
    std::optional<CriticalSectionGuard> m_lock;
    const char* m_pszScope;
    mutable std::optional<LogScope> m_scope;
    GLContextHolder* m_pHolder;
    std::optional<ContextSwitch> m_contextSwitch;
    // The context whose lock this frame holds. The thread's frame that holds one is in the manager's
    // thread slot, for the requests it makes to find.
    const ContextCache* m_pLockedContext = nullptr;
    const ContextCache* FrameContext() const;
};
