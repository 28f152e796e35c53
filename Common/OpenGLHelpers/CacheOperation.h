// CacheOperation: the frame that every operation of the resource manager opens, always in one order:
// the manager's lock, the operation's log scope, then the caller's holder with its context made
// current (the caller's own put back when the frame closes), the holder's extension table adopted and,
// while logging, the GL errors of earlier work drained, so that Finish reports the operation's own.
// In a checking build (CacheChecks.h) the outermost frame of a thread checks the cache's invariants
// when it opens and when it closes, and ends the process with the broken one reported.
#pragma once

#include "Common/OpenGLHelpers/ContextSwitch.h"
#include "log/LogScope.h"
#include "platform/CriticalSectionGuard.h"

#include <optional>

class GLContextHolder;
class ResourceWarden;

class CacheOperation
{
public:
    // No scope for a null name: the operation reports nothing of its own.
    CacheOperation(ResourceWarden& warden, const char* pszScope);
    ~CacheOperation();

    CacheOperation(const CacheOperation&) = delete;
    CacheOperation& operator=(const CacheOperation&) = delete;

    // The holder's context current here and its extension table the manager's; false for a null
    // holder or a context that cannot be made current.
    bool Enter(GLContextHolder* pHolder);
    // Work on one object: its context current, no table adopted; false when it has none or it cannot
    // be made current.
    bool EnterContext(const GLContext& context);
    // Work that switches contexts itself: only the holder's extension table, when there is a holder.
    void Adopt(GLContextHolder* pHolder);

    GLContextHolder* Holder() const { return m_pHolder; }
    // Only for an operation opened with a scope.
    const LogScope& Scope() const { return *m_scope; }

    // The GL-error bracket, while logging: errors of earlier work drained (Enter does so too), and
    // Finish false when the work since raised one.
    void BeginGLWork();
    bool Finish();

private:
    void CheckInvariants(const char* pszWhen) const;

    ResourceWarden& m_warden;
    CriticalSectionGuard m_lock;
    const char* m_pszScope;
    std::optional<LogScope> m_scope;
    GLContextHolder* m_pHolder;
    std::optional<ContextSwitch> m_contextSwitch;
};
