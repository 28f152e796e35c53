// Contexts, the current context per thread and share groups of the simulated driver.
#include "testing/simgl/SimDriver.h"

#include "testing/simgl/LockGuard.h"

#include <set>

namespace
{
// Handles are never reused, so a handle kept by a thread after its context went (or after a
// reset) never finds another context.
thread_local HGLRC t_hCurrent = nullptr;
} // namespace

// Built on first use; the language makes that initialisation happen once even when several threads
// arrive together.
SimDriver& SimDriver::Instance()
{
    static SimDriver driver;
    return driver;
}

SimDriver::SimDriver() : m_nNextHandle(0x10000)
{
    InitializeCriticalSection(&m_lock);
}

SimDriver::~SimDriver()
{
    // Contexts hold a pointer to m_config, so they are destroyed while it and the lock still
    // exist.
    m_contexts.clear();
    DeleteCriticalSection(&m_lock);
}

// The call is logged before the fault is decided, so a faulting call appears in the record too.
// Critical sections can be re-entered by their owner, so a thread already holding the lock does
// not block here.
bool SimDriver::Record(const char* pszFunction, const std::string& args)
{
    LockGuard guard(&m_lock);
    m_recorder.Record(pszFunction, args);
    return m_config.TakeFault(pszFunction);
}

SimContext* SimDriver::Find(HGLRC hContext) const
{
    const auto it = m_contexts.find(hContext);
    return it == m_contexts.end() ? nullptr : it->second.get();
}

SimContext* SimDriver::CurrentContext()
{
    SimContext* pContext = Find(t_hCurrent);
    // The thread's handle alone is not enough: the context must still exist and name this thread
    // as its owner.
    return pContext && pContext->OwnerThread() == GetCurrentThreadId() ? pContext : nullptr;
}

HGLRC SimDriver::CurrentHandle()
{
    return CurrentContext() ? t_hCurrent : nullptr;
}

HGLRC SimDriver::CreateContext(HDC hDC)
{
    if (!hDC || !GetObjectType(hDC))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const int nFormat = m_formats.Get(hDC);
    if (!nFormat)
    {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    const HGLRC hContext = reinterpret_cast<HGLRC>(m_nNextHandle++);
    // The context keeps the pixel format it was created with, and MakeCurrent later demands the
    // same format of the device context. A new context is not made current.
    m_contexts[hContext].reset(new SimContext(&m_config, nFormat, PixelFormats::IsDoubleBuffered(nFormat)));
    return hContext;
}

BOOL SimDriver::DeleteContext(HGLRC hContext)
{
    SimContext* pContext = Find(hContext);
    if (!pContext)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // An owner of 0 means the context is current nowhere. One that is current on the calling
    // thread may be deleted, and the thread's handle is then cleared below.
    if (pContext->OwnerThread() && pContext->OwnerThread() != GetCurrentThreadId())
    {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    if (t_hCurrent == hContext)
        t_hCurrent = nullptr;
    m_contexts.erase(hContext);
    return TRUE;
}

// All checks come before the previous context is detached, so a failed call leaves the thread with
// what it had.
BOOL SimDriver::MakeCurrent(HDC hDC, HGLRC hContext)
{
    DWORD dwError = 0;
    // Tested first, so a configured failure also hits calls that release the context.
    if (m_config.TakeMakeCurrentFailure(&dwError))
    {
        SetLastError(dwError);
        return FALSE;
    }
    SimContext* pPrevious = CurrentContext();
    if (!hContext)
    {
        // Releasing with nothing current fails without an error code, as Wine's opengl32 does.
        if (!pPrevious)
            return FALSE;
        pPrevious->Detach();
        t_hCurrent = nullptr;
        return TRUE;
    }
    SimContext* pContext = Find(hContext);
    if (!pContext || !hDC || !GetObjectType(hDC))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (m_formats.Get(hDC) != pContext->PixelFormat())
    {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (pContext->OwnerThread() && pContext->OwnerThread() != GetCurrentThreadId())
    {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    // Making the same context current again skips the detach and just attaches it to the given
    // device context.
    if (pPrevious && pPrevious != pContext)
        pPrevious->Detach();
    pContext->Attach(hDC);
    t_hCurrent = hContext;
    return TRUE;
}

BOOL SimDriver::ShareLists(HGLRC hSource, HGLRC hDestination)
{
    SimContext* pSource = Find(hSource);
    SimContext* pDestination = Find(hDestination);
    if (!pSource || !pDestination)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Also covers a context shared with itself.
    if (pSource->Group() == pDestination->Group())
        return TRUE;
    // Like Windows and Wine: only a destination without objects, sharing with nobody, can join.
    if (pDestination->Group()->HasObjects() || pDestination->Group().use_count() > 1)
        return FALSE;
    pDestination->JoinGroup(pSource->Group());
    return TRUE;
}

// Queries belong to single contexts and are summed over all of them. Other kinds live in share
// groups, and the set makes each group count once: two contexts sharing 3 textures and a third
// with 2 of its own give 5, not 8.
int SimDriver::LiveObjects(SimGLObject kind) const
{
    int nCount = 0;
    std::set<const ShareGroup*> counted;
    for (const auto& entry : m_contexts)
    {
        if (kind == SimGLObject::Queries)
            nCount += entry.second->QueryCount();
        else if (counted.insert(entry.second->Group().get()).second)
            nCount += entry.second->Group()->Count(kind);
    }
    return nCount;
}

void SimDriver::Reset()
{
    // Contexts go before the configuration they point to is reset. m_nNextHandle is left running,
    // which keeps handles from before the reset from matching new contexts.
    m_contexts.clear();
    m_config.Reset();
    m_recorder.Clear();
}
