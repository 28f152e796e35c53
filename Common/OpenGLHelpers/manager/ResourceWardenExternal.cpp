// The resource manager's external contexts: host contexts lent to it by plug-ins, counted per use,
// made current for each use with the host's GL state saved around it, cleaned up at the last use, and
// one lock per host context for work that other threads must not interleave with.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include "Common/OpenGLHelpers/manager/CacheOperation.h"
#include "Common/OpenGLHelpers/holder/ContextSwitch.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/manager/LogHandle.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <memory>
#include <new>

bool STDMETHODCALLTYPE ResourceWarden::StartUsingExternalContext(GLContext context) noexcept
{
    return AddExternalUse(context) != nullptr;
}

bool STDMETHODCALLTYPE ResourceWarden::FinishUsingExternalContext(GLContext context) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::FinishUsingExternalContext");
    const LogScope& scope = operation.Scope();
    ContextRecord* pRecord = m_contexts.FindExternal(context);
    // A record left at no use has no use to finish; its clean-up is tried again here.
    if (!pRecord || pRecord->m_nStartsNotFinished <= 0)
    {
        if (context.GetRC())
            LOG_MESSAGE(scope, LOG_ERROR, "External context is not NULL but not found on finish");
        else
            LOG_MESSAGE(scope, LOG_WARNING, "External context is NULL on finish");
        RetryPendingCleanUp(context, scope);
        return false;
    }
    --pRecord->m_nStartsNotFinished;
    LOG_MESSAGE(scope, LOG_INFO, "Finish using 0x%d, ref %d", LogHandleDecimal(context.GetRC()), pRecord->m_nStartsNotFinished);
    if (pRecord->m_nStartsNotFinished == 0)
    {
        InterlockedIncrement(&m_nPendingCleanUps);
        EndLastUse(context, scope);
    }
    return true;
}

// The record goes with what the cache made on the context; an initialised holder's clean-up runs
// under the host context's lock, so that no plug-in working under it sees its objects deleted.
void ResourceWarden::EndLastUse(const GLContext& context, const LogScope& scope)
{
    ContextRecord* pRecord = m_contexts.FindExternal(context);
    if (pRecord->Holder()->IsInitialized())
    {
        if (!TakeContextLockForCleanUp(context, scope))
            return;
        // m_lock may have been let go for the wait: the context may be in use again, or gone.
        pRecord = m_contexts.FindExternal(context);
        const bool bStillLast = pRecord && pRecord->m_nStartsNotFinished == 0;
        const bool bCleared = bStillLast && ClearExternalContext(pRecord->Holder(), context, scope);
        m_contextLocks.Leave(context);
        if (!bCleared)
            return;
    }
    OrphanObjectsOf(pRecord->Holder());
    Retire(*pRecord);
    InterlockedDecrement(&m_nPendingCleanUps);
}

// A plug-in may hold the host context's lock while it waits for m_lock in an operation of its own, so the
// lock is never waited for with m_lock held: m_lock is let go for the wait when this call holds it
// only once; called from inside another operation, the clean-up is left to the lock's last leave.
bool ResourceWarden::TakeContextLockForCleanUp(const GLContext& context, const LogScope& scope)
{
    if (m_contextLocks.TryLock(context, true))
        return true;
    if (!m_lock.IsHeldOnceByThisThread())
    {
        LOG_MESSAGE(scope, LOG_INFO, "External context 0x%d is cleaned up once its lock is left",
                    LogHandleDecimal(context.GetRC()));
        return false;
    }
    const CriticalSection* pContextLock = m_contextLocks.Join(context, true);
    m_lock.Leave();
    if (pContextLock)
        pContextLock->Enter();
    m_lock.Enter();
    return true;
}

// A last use whose clean-up could not run (the host context's lock was held, or the context could not be
// made current here) left the record at no use; the thread that leaves the lock tries it again. The
// record was counted when its last use ended, before any try, so that a leave racing with a failed
// try still sees it.
void ResourceWarden::FinishDeferredCleanUp(const GLContext& context)
{
    if (InterlockedCompareExchange(&m_nPendingCleanUps, 0, 0) == 0)
        return;
    CacheOperation operation(*this, "ResourceWarden::FinishUsingExternalContext");
    RetryPendingCleanUp(context, operation.Scope());
}

bool ResourceWarden::RetryPendingCleanUp(const GLContext& context, const LogScope& scope)
{
    const ContextRecord* pRecord = m_contexts.FindExternal(context);
    if (!pRecord || pRecord->m_nStartsNotFinished > 0)
        return true;
    EndLastUse(context, scope);
    return !m_contexts.FindExternal(context);
}

IGLContext* STDMETHODCALLTYPE ResourceWarden::GetExternalContext(GLContext context) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::GetExternalContext");
    const LogScope& scope = operation.Scope();
    const GLContext previous = ContextSwitch::Current();
    ContextRecord* pRecord = AddExternalUse(context);
    if (!pRecord)
        return nullptr;
    if (!MakeExternalContextUsable(pRecord->Holder(), context, previous, scope))
    {
        // The caller gets no holder to release, so the use and the thread's context go back here.
        FinishUsingExternalContext(context);
        if (wglGetCurrentContext() != previous.GetRC())
            SafeMakeCurrent(previous);
        return nullptr;
    }
    pRecord->Holder()->SaveHostState();
    pRecord->m_previousContext = previous;
    pRecord->Take();
    pRecord->m_bGetNotReleased = true;
    return pRecord->Holder();
}

void STDMETHODCALLTYPE ResourceWarden::ReleaseExternalContext(IGLContext* pContext) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::ReleaseExternalContext");
    const LogScope& scope = operation.Scope();
    const HGLRC hCurrent = wglGetCurrentContext();
    ContextRecord* pRecord = m_contexts.FindExternalByHolder(pContext);
    // A release that matches no get would pop the host's state a second time and end a use of the
    // host's own.
    if (!pRecord || !pRecord->m_bGetNotReleased)
    {
        LOG_MESSAGE(scope, LOG_ERROR, "Cannot find external context in list on end");
        return;
    }
    GLContextHolder* pHolder = pRecord->Holder();
    const GLContext previous = pRecord->m_previousContext;
    if (pHolder->GetGLContext().GetRC() == hCurrent)
    {
        pRecord->m_bGetNotReleased = false;
        EndExternalUse(pHolder);
    }
    else
        LOG_MESSAGE(scope, LOG_ERROR, "Context is not current");
    if (previous.GetRC() != hCurrent && !SafeMakeCurrent(previous))
        LOG_MESSAGE(scope, LOG_ERROR, "Cannot restore context");
}

// The record is looked up and the lock joined under m_lock, so that a last use cannot retire the lock
// in between; the lock itself is entered outside m_lock.
void STDMETHODCALLTYPE ResourceWarden::LockExternalContext(GLContext context) noexcept
{
    const CriticalSection* pContextLock = nullptr;
    {
        CacheOperation operation(*this, nullptr);
        pContextLock = m_contextLocks.Join(context, m_contexts.FindExternal(context) != nullptr);
    }
    if (pContextLock)
        pContextLock->Enter();
}

// The lock is left before m_lock is taken: the order is always the host context's lock, then m_lock.
void STDMETHODCALLTYPE ResourceWarden::UnlockExternalContext(GLContext context) noexcept
{
    if (m_contextLocks.Leave(context))
        FinishDeferredCleanUp(context);
}

int ResourceWarden::GetExternalUseCount(const GLContext& context)
{
    CacheOperation operation(*this, nullptr);
    const ContextRecord* pRecord = m_contexts.FindExternal(context);
    return pRecord ? pRecord->m_nStartsNotFinished : -1;
}

bool ResourceWarden::HasContextLock(const GLContext& context)
{
    return m_contextLocks.Has(context);
}

ContextRecord* ResourceWarden::AddExternalUse(const GLContext& context)
{
    CacheOperation operation(*this, "ResourceWarden::StartUsingExternalContext");
    const LogScope& scope = operation.Scope();
    if (!FinishEndedRegistration(context, scope))
        return nullptr;
    ContextRecord* pRecord = m_contexts.FindExternal(context);
    if (pRecord)
        ++pRecord->m_nStartsNotFinished;
    else if (!context.GetRC())
        LOG_MESSAGE(scope, LOG_WARNING, "External context is NULL on start");
    else
        pRecord = RegisterExternalContext(context, scope);
    LOG_MESSAGE(scope, LOG_INFO, "Start using 0x%d, ref %d", LogHandleDecimal(context.GetRC()),
                pRecord ? pRecord->m_nStartsNotFinished : 0);
    return pRecord;
}

// A record left at no use belongs to a registration that has ended: its objects are never served to the
// next one. Its clean-up is finished first, and while it cannot be the context is not registered anew.
bool ResourceWarden::FinishEndedRegistration(const GLContext& context, const LogScope& scope)
{
    if (RetryPendingCleanUp(context, scope))
        return true;
    LOG_MESSAGE(scope, LOG_ERROR, "External context 0x%d cannot be used again before its last use is cleaned up",
                LogHandleDecimal(context.GetRC()));
    return false;
}

// A context current here is initialised at once, any other at its first GetExternalContext. One that
// fails its initialisation is not registered: its caller is told so and owes no finish.
ContextRecord* ResourceWarden::RegisterExternalContext(const GLContext& context, const LogScope& scope)
{
    try
    {
        std::unique_ptr<GLContextHolder> pHolder(new GLContextHolder());
        if (!pHolder->SetContext(context))
        {
            LOG_MESSAGE(scope, LOG_ERROR, "Out of memory while recording an external context");
            return nullptr;
        }
        if (wglGetCurrentContext() == context.GetRC() && !InitContextHolder(pHolder.get(), true))
        {
            LOG_MESSAGE(scope, LOG_ERROR, "External context cannot be used");
            return nullptr;
        }
        return &m_contexts.AddExternal(pHolder);
    }
    catch (const std::bad_alloc&)
    {
        LOG_MESSAGE(scope, LOG_ERROR, "Out of memory while recording an external context");
        return nullptr;
    }
}

// The host context current on this thread, with a holder that passed its validity test. A holder keeps
// the verdict of its one initialisation: the context stays the same context between uses.
bool ResourceWarden::MakeExternalContextUsable(GLContextHolder* pHolder, const GLContext& context,
                                               const GLContext& previous, const LogScope& scope)
{
    if (context.GetRC() != previous.GetRC() && !SafeMakeCurrent(context))
    {
        LOG_MESSAGE(scope, LOG_ERROR, "Cannot make current in GetExternalContext");
        return false;
    }
    const bool bUsable = pHolder->IsInitialized() ? pHolder->IsValid() : InitContextHolder(pHolder, true);
    if (!bUsable)
        LOG_MESSAGE(scope, LOG_ERROR, "External context cannot be used");
    return bUsable;
}

// The host's state goes back before the use is dropped, because the last use deletes the holder.
void ResourceWarden::EndExternalUse(GLContextHolder* pHolder)
{
    const GLContext hostContext = pHolder->GetGLContext();
    ReleaseSharedContext(pHolder);
    pHolder->RestoreHostState();
    FinishUsingExternalContext(hostContext);
}

// Deletes what the cache made on the host context, with that context current here. When it cannot be
// made current nothing is deleted and the result is false: the cache's records of the context still
// point to the holder, so the record and its holder have to stay.
bool ResourceWarden::ClearExternalContext(GLContextHolder* pHolder, const GLContext& context, const LogScope& scope)
{
    ContextSwitch toContext;
    const bool bCurrent = SafeMakeCurrent(context, &toContext);
    if (bCurrent)
    {
        ClearResourcesOfContext(pHolder);
        if (g_bDynamicLog)
            ARBHelper::CheckGLErrors();
    }
    else
    {
        LOG_MESSAGE(scope, LOG_WARNING,
                    "Cannot make current in FinishUsingExternalContext. Maybe we have memory leaks.");
        LOG_MESSAGE(scope, LOG_WARNING, "External context 0x%d is kept until a later finish can clean it up",
                    LogHandleDecimal(context.GetRC()));
    }
    return bCurrent;
}

// A host context is waited for while WGL reports it busy: the host's own thread gives it up soon.
bool ResourceWarden::SafeMakeCurrent(const GLContext& context, ContextSwitch* pSwitch)
{
    LogScope scope("ResourceWarden::SafeMakeCurrent");
    constexpr ContextSwitch::WhenBusy kRetry = ContextSwitch::WhenBusy::Retry;
    if (pSwitch ? pSwitch->To(context, kRetry, &scope) : ContextSwitch::MakeCurrent(context, kRetry, &scope))
        return true;
    LOG_MESSAGE(scope, LOG_WARNING, "Cannot MakeCurrent context in FinishUsingExternalContext (context = 0x%x)",
                LogHandle(context.GetRC()));
    return false;
}
