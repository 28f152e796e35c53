// The resource manager's operation frame.
#include "Common/OpenGLHelpers/manager/CacheOperation.h"

#include "Common/OpenGLHelpers/cache/CacheChecks.h"
#include "Common/OpenGLHelpers/cache/ContextCache.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "log/DynamicLog.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

CacheOperation::CacheOperation(ResourceWarden& warden, const char* pszScope, Locking locking)
    : m_warden(warden), m_pszScope(pszScope), m_pHolder(nullptr)
{
    if (locking == Locking::Now || g_bDynamicLog)
        LockManager();
    else if (g_bCacheChecksOn)
        CheckInvariantsUnlocked("before");
    // A scope does nothing while logging and tracing are off; a request on the quick path does not make one.
    if (pszScope && g_dynamicSwitches.wEither)
        m_scope.emplace(pszScope);
}

// The context's part lock goes before the checks, which take the manager's lock.
CacheOperation::~CacheOperation()
{
    if (m_pLockedContext)
    {
        m_pLockedContext->Lock().Leave();
        m_warden.m_frameContexts.Set(nullptr);
    }
    if (m_lock)
        CheckInvariants("after");
    else if (g_bCacheChecksOn)
        CheckInvariantsUnlocked("after");
}

void CacheOperation::LockManager()
{
    if (m_lock)
        return;
    // Every level of the frame's lock this thread holds is left, so that none is held while it waits.
    const ContextCache* pFrameContext = m_warden.m_lock.IsHeldByThisThread() ? nullptr : FrameContext();
    int nLevels = 0;
    for (; pFrameContext && pFrameContext->Lock().IsHeldByThisThread(); ++nLevels)
        pFrameContext->Lock().Leave();
    m_lock.emplace(m_warden.m_lock);
    NoteCallersContext();
    for (int i = 0; i < nLevels; ++i)
        pFrameContext->Lock().Enter();
    CheckInvariants("before");
}

void CacheOperation::LockContext()
{
    if (m_lock || FrameContext())
        return;
    const ContextCache* pContext = m_warden.m_cache.FindContext(m_pHolder);
    if (pContext)
    {
        pContext->Lock().Enter();
        if (!pContext->BelongsTo(m_pHolder->GetGLContext().GetRC()))
        {
            pContext->Lock().Leave();
            pContext = nullptr;
        }
    }
    if (!pContext)
    {
        LockManager();
        return;
    }
    m_pLockedContext = pContext;
    m_warden.m_frameContexts.Set(const_cast<ContextCache*>(pContext));
}

const ContextCache* CacheOperation::FrameContext() const
{
    return static_cast<const ContextCache*>(m_warden.m_frameContexts.Get());
}

// Within a frame that holds its context's part lock, the frame's own checks stand for its requests': taking
// the manager's lock here would take it after the context's.
void CacheOperation::CheckInvariantsUnlocked(const char* pszWhen) const
{
    if (m_warden.m_lock.IsHeldByThisThread() || FrameContext())
        return;
    CriticalSectionGuard lock(m_warden.m_lock);
    CheckInvariants(pszWhen);
}

// An operation that another one runs from inside sees the cache between two steps of the outer one;
// the lock held once tells the outermost frame. The check allocates only for a failure to report.
void CacheOperation::CheckInvariants(const char* pszWhen) const
{
    if (!g_bCacheChecksOn || !m_warden.m_lock.IsHeldOnceByThisThread())
        return;
    std::string failure;
    try
    {
        failure = m_warden.m_cache.CheckInvariants();
        if (failure.empty())
            failure = m_warden.CheckContexts();
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    if (failure.empty())
        return;
    std::fprintf(stderr, "Cache invariant broken %s %s: %s\n", pszWhen, m_pszScope ? m_pszScope : "an operation",
                 failure.c_str());
    std::fflush(stderr);
    std::abort();
}

bool CacheOperation::Enter(GLContextHolder* pHolder)
{
    if (!pHolder || !EnterContext(pHolder->GetGLContext()))
        return false;
    SetHolder(pHolder);
    BeginGLWork();
    return true;
}

// The switch is made only for a context that is not current yet, so that a request on the caller's
// own current context makes one WGL call and saves nothing.
bool CacheOperation::EnterContext(const GLContext& context)
{
    if (!m_contextSwitch && context.GetRC() && wglGetCurrentContext() == context.GetRC())
        return true;
    if (!m_contextSwitch)
    {
        m_contextSwitch.emplace();
        NoteCallersContext();
    }
    return m_contextSwitch->To(context);
}

// Without a switch of this operation's, the caller's context is the one current on the thread.
void CacheOperation::NoteCallersContext()
{
    if (m_lock && m_warden.m_lock.IsHeldOnceByThisThread())
        m_warden.m_hCallersContext = m_contextSwitch ? m_contextSwitch->Saved().GetRC() : nullptr;
}

void CacheOperation::SetHolder(GLContextHolder* pHolder)
{
    m_pHolder = pHolder;
}

void CacheOperation::BeginGLWork()
{
    if (g_bDynamicLog)
        ARBHelper::ClearGLErrors();
}

bool CacheOperation::Finish()
{
    return g_bDynamicLog ? ARBHelper::CheckGLErrors() : true;
}
