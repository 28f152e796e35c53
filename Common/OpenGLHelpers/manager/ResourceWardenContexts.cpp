// The resource manager's shared contexts: handing out a context it made (making one when no record
// can be taken over) and taking it back.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include "Common/OpenGLHelpers/manager/CacheOperation.h"
#include "Common/OpenGLHelpers/holder/ContextSwitch.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "Common/OpenGLHelpers/manager/LogHandle.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <memory>
#include <new>

namespace
{

// A rendering context while it is being made: unless Keep is called it is deleted again, and the
// thread gets back the context that was current before, so a failed request leaves nothing behind.
// The log calls may change the last error, so it is read at once after each WGL call.
class ContextInTheMaking
{
public:
    ContextInTheMaking() : m_hContext(nullptr), m_hDC(nullptr) {}

    ~ContextInTheMaking()
    {
        if (!m_hContext)
            return;
        // Made current by the holder's initialisation; put back first, so that the deletion never
        // concerns a context current on this thread.
        m_previous.Restore();
        wglDeleteContext(m_hContext);
    }

    ContextInTheMaking(const ContextInTheMaking&) = delete;
    ContextInTheMaking& operator=(const ContextInTheMaking&) = delete;

    bool Create(HDC hDC, const LogScope& scope)
    {
        m_hDC = hDC;
        m_hContext = wglCreateContext(hDC);
        const DWORD dwError = GetLastError();
        LOG_MESSAGE(scope, LOG_INFO, "Create new context %p", static_cast<void*>(m_hContext));
        if (!m_hContext)
            LOG_MESSAGE(scope, LOG_ERROR, "Cannot create context (LastError = %lu)", dwError);
        return m_hContext != nullptr;
    }

    // The existing context comes first: the new one, which has no objects yet, joins its objects.
    bool ShareWith(HGLRC hSource, const LogScope& scope)
    {
        const BOOL bShared = wglShareLists(hSource, m_hContext);
        const DWORD dwError = GetLastError();
        LOG_MESSAGE(scope, LOG_INFO, "Share context to %p", static_cast<void*>(hSource));
        // A context that shares nothing would hand every caller objects it cannot see.
        if (!bShared)
            LOG_MESSAGE(scope, LOG_ERROR, "Cannot share context (LastError = %lu)", dwError);
        return bShared != FALSE;
    }

    GLContext Context() const { return GLContext(m_hContext, m_hDC); }
    void Keep() { m_hContext = nullptr; }

private:
    ContextSwitch m_previous;
    HGLRC m_hContext;
    HDC m_hDC;
};
} // namespace

IGLContext* STDMETHODCALLTYPE ResourceWarden::GetSharedContext(GLContext globalContext) noexcept
{
    // Before the manager's lock: making the window waits for its thread to start and set the pixel
    // format, which both need the loader lock, and its owner (a plug-in's DllMain) may be waiting for the
    // manager's lock. Under the loader lock the request gets no window now and fails.
    m_window.Ensure();
    CacheOperation operation(*this, "ResourceWarden::GetSharedContext");
    const LogScope& scope = operation.Scope();
    // Every caller that names the same context to share with gets the same record, in use or not.
    if (ContextRecord* pRecord = m_contexts.FindReusable(globalContext))
    {
        pRecord->Take();
        return pRecord->Holder();
    }
    try
    {
        return MakeContext(globalContext, scope);
    }
    catch (const std::bad_alloc&)
    {
        LOG_MESSAGE(scope, LOG_ERROR, "Out of memory while recording a new context");
        return nullptr;
    }
}

void STDMETHODCALLTYPE ResourceWarden::ReleaseSharedContext(IGLContext* pContext) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::ReleaseSharedContext");
    const LogScope& scope = operation.Scope();
    // Only a holder that a record owns is touched: any other pointer may be anything at all.
    ContextRecord* pRecord = pContext ? m_contexts.FindByHolder(pContext) : nullptr;
    if (!pRecord)
    {
        LOG_MESSAGE(scope, LOG_INFO, "Context was not released");
        return;
    }
    // Giving the framebuffers back makes GL calls, which must reach this context even when the caller
    // made it not current first; the caller's own current context is put back when the frame closes.
    if (operation.EnterContext(pRecord->Holder()->GetGLContext()))
        HandBackFramebuffers(pRecord->Holder());
    else
        LOG_MESSAGE(scope, LOG_WARNING, "Context cannot be made current; its framebuffers stay bound");
    pRecord->GiveBack();
    if (!pRecord->HasCallers() && pRecord->IsMade())
    {
        pRecord->m_dwFreeSince = m_cache.Now();
        m_cache.NoteContextFree(pRecord->m_dwFreeSince);
        RetireFreeContextsBeyondBound();
    }
}

// ---- Free made contexts -----------------------------------------------------------------------------

bool ResourceWarden::IsFree(const ContextRecord& record)
{
    return !record.HasCallers() && !m_cache.HasHandedOutRecordsOf(record.GetRC()) && !HasWrappedTexturesOn(record.Holder());
}

// The made context free longest of those the filter takes, and how many it takes.
template <typename Filter>
const ContextRecord* ResourceWarden::FreeLongest(DWORD dwNow, Filter filter, int* pnTaken)
{
    const ContextRecord* pLongest = nullptr;
    int nTaken = 0;
    m_contexts.ForEachMade([&](const ContextRecord& record) {
        if (!filter(record))
            return;
        ++nTaken;
        if (!pLongest || dwNow - record.m_dwFreeSince > dwNow - pLongest->m_dwFreeSince)
            pLongest = &record;
    });
    if (pnTaken)
        *pnTaken = nTaken;
    return pLongest;
}

// The free contexts left tell when the age pass is next due for them.
void ResourceWarden::RetireAgedContexts(DWORD dwNow)
{
    m_contexts.EraseMadeIf([this, dwNow](ContextRecord& record) {
        return IsFree(record) && ResourceCache::HasAged(record.m_dwFreeSince, dwNow) && RetireFreeContext(record);
    });
    const ContextRecord* pLongest =
        FreeLongest(dwNow, [](const ContextRecord& record) { return !record.HasCallers(); }, nullptr);
    m_cache.SetFreeContexts(pLongest != nullptr, pLongest ? pLongest->m_dwFreeSince : dwNow);
}

// The oldest free context goes first; one that cannot be deleted now (current on a thread) stops the
// round, and the next give-back tries again.
void ResourceWarden::RetireFreeContextsBeyondBound()
{
    for (;;)
    {
        int nUnheld = 0;
        m_contexts.ForEachMade([&nUnheld](const ContextRecord& record) { nUnheld += record.HasCallers() ? 0 : 1; });
        if (nUnheld <= kMostFreeContexts)
            return;
        int nFree = 0;
        const ContextRecord* pOldest =
            FreeLongest(m_cache.Now(), [this](const ContextRecord& record) { return IsFree(record); }, &nFree);
        if (nFree <= kMostFreeContexts)
            return;
        bool bRetired = false;
        m_contexts.EraseMadeIf(
            [&](ContextRecord& record) { return &record == pOldest && (bRetired = RetireFreeContext(record)); });
        if (!bRetired)
            return;
    }
}

// Its idle objects go first, on the context itself; a context current on this thread (or to be made
// current again when the operation ends) is the caller's to let go of, and one current on another
// thread cannot be made current here or deleted.
bool ResourceWarden::RetireFreeContext(ContextRecord& record)
{
    const HGLRC hRC = record.GetRC();
    if (hRC == m_hCallersContext || hRC == wglGetCurrentContext())
        return false;
    ClearResourcesOfContext(record.Holder());
    if (m_cache.HasRecordsOf(hRC))
        return false;
    LogScope scope("ResourceWarden::RetireFreeContext");
    LOG_MESSAGE(scope, LOG_INFO, "Deleting context %p, free since %lu", static_cast<void*>(hRC), record.m_dwFreeSince);
    return DeleteMadeContext(record);
}

// Deleted by the manager, the context takes its part of the cache with it; its record leaves with the
// caller's erasure (EraseMadeIf).
bool ResourceWarden::DeleteMadeContext(ContextRecord& record)
{
    const HGLRC hRC = record.GetRC();
    BOOL bDeleted = FALSE;
    auto deleteContext = [&bDeleted, hRC] { bDeleted = wglDeleteContext(hRC); };
    // A context whose deletion faulted keeps its record, and a later pass tries again.
    if (!RunDeletionGuarded(deleteContext))
        return false;
    if (!bDeleted)
    {
        const DWORD dwError = GetLastError();
        LogScope scope("ResourceWarden::FreeResourcesInnerMethod");
        LOG_MESSAGE(scope, LOG_WARNING, "Cannot delete context %p (LastError = %lu)", static_cast<void*>(hRC), dwError);
        return false;
    }
    EndLifeOf(record);
    return true;
}

void ResourceWarden::Retire(const ContextRecord& record)
{
    EndLifeOf(record);
    m_contexts.Erase(record);
}

void ResourceWarden::EndLifeOf(const ContextRecord& record)
{
    if (!record.IsMade())
        m_contextLocks.Retire(record.Holder()->GetGLContext());
    m_cache.RetireContext(record.GetRC());
}

GLContextHolder* ResourceWarden::MakeContext(const GLContext& globalContext, const LogScope& scope)
{
    const HDC hDC = globalContext.GetDC() ? globalContext.GetDC() : m_window.GetDC();
    LOG_MESSAGE(scope, LOG_INFO, "Creating new context. globalContext.GetDC() = %x, m_hDestructDC = %x, hDC = %x",
                LogHandle(globalContext.GetDC()), LogHandle(m_window.GetDC()), LogHandle(hDC));
    if (!hDC)
    {
        LOG_MESSAGE(scope, LOG_ERROR, "No device context: the invisible window is not made");
        return nullptr;
    }

    ContextInTheMaking making;
    if (!making.Create(hDC, scope))
        return nullptr;
    if (globalContext.GetRC() && !making.ShareWith(globalContext.GetRC(), scope))
        return nullptr;

    const GLContext context = making.Context();
    LOG_MESSAGE(scope, LOG_INFO, "GLContext(hNewContext, hDC) = %p", static_cast<const void*>(&context));
    std::unique_ptr<GLContextHolder> pHolder(new GLContextHolder());
    if (!pHolder->SetContext(context) || !InitContextHolder(pHolder.get(), false))
    {
        LOG_MESSAGE(scope, LOG_ERROR, "New context cannot be used");
        return nullptr;
    }
    GLContextHolder* pMade = pHolder.get();
    m_contexts.AddMade(globalContext, pHolder);
    making.Keep();
    if (g_bDynamicLog)
        ARBHelper::CheckGLErrors();
    return pMade;
}

void ResourceWarden::HandBackFramebuffers(GLContextHolder* pHolder)
{
    GLFrameBufferObject* pFirst = nullptr;
    GLFrameBufferObject* pSecond = nullptr;
    if (pHolder->m_bFramebufferBlit)
    {
        pFirst = pHolder->GetFramebuffer(GL_DRAW_FRAMEBUFFER);
        pSecond = pHolder->GetFramebuffer(GL_READ_FRAMEBUFFER);
        if (pFirst)
            DetachAttachments(pFirst, pHolder);
        if (pSecond && pSecond != pFirst)
            DetachAttachments(pSecond, pHolder);
    }
    else
    {
        // One binding for both: its framebuffer's render buffers must go back with it, or they stay
        // handed out for good and keep the context past the last release.
        pFirst = pHolder->GetFramebuffer(GL_FRAMEBUFFER);
        if (pFirst)
            DetachAttachments(pFirst, pHolder);
    }
    pHolder->BindFramebuffer(nullptr, GL_FRAMEBUFFER);
    ReleaseFrameBufferObject(pFirst);
    if (pSecond && pSecond != pFirst)
        ReleaseFrameBufferObject(pSecond);
}

// Under Wine a thread that ends with a context current keeps it current for good: no other thread can
// make it current again and it cannot be deleted, so the next caller is refused it and the window that
// carries it stays. This runs at the thread's detach, under the loader lock, so it takes no lock that
// is held across a driver call (not the manager's); a host's own context is the host's to let go of.
void ResourceWarden::LetGoOfEndingThreadsContext() noexcept
{
    const HGLRC hCurrent = wglGetCurrentContext();
    if (hCurrent && m_contexts.IsMade(hCurrent))
        ContextSwitch::MakeCurrent(GLContext());
}

bool ResourceWarden::InitContextHolder(GLContextHolder* pHolder, bool bExternal)
{
    const bool bInitialized = pHolder->Initialize(bExternal);
    if (bInitialized && m_cache.GetMaxSize() < 0)
        InitCacheSize(pHolder);
    return bInitialized;
}
