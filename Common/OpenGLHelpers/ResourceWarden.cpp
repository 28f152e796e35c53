// The resource manager as an object: construction and destruction, the reference count, the
// interface table, teardown and the invisible window.
#include "Common/OpenGLHelpers/ResourceWarden.h"

#include "Common/OpenGLHelpers/ContextWarden.h"
#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "platform/CriticalSectionGuard.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"
#include "platform/InterfaceTable.h"
#include "platform/ModuleInstance.h"

#include <new>

namespace
{
// A failed allocation leaves the manager without a lock: it then runs unlocked, and Free does nothing.
CRITICAL_SECTION* NewCriticalSection()
{
    CRITICAL_SECTION* pSection = new (std::nothrow) CRITICAL_SECTION;
    if (pSection)
        InitializeCriticalSection(pSection);
    return pSection;
}

void DeleteCriticalSectionOnHeap(CRITICAL_SECTION*& pSection)
{
    if (!pSection)
        return;
    DeleteCriticalSection(pSection);
    delete pSection;
    pSection = nullptr;
}

// ---- Fault guard ----------------------------------------------------------------------------------
// GCC has no __try/__except for this target. A vectored handler sees a fault first; for a thread
// inside RunFaultGuarded it sends execution on to ResumeAtFaultGuard, which jumps back to the guard.
// Leaving the handler normally (rather than jumping out of it) lets the system finish its dispatch,
// so the handler can be removed again before the library might be unloaded.

thread_local void** t_ppFaultJump = nullptr;

[[noreturn]] __attribute__((force_align_arg_pointer)) void ResumeAtFaultGuard()
{
    __builtin_longjmp(t_ppFaultJump, 1);
}

// Only system error codes: the driver's own informational exceptions (debug output, thread names)
// and language exceptions (customer codes) are handled inside the driver and must reach it.
bool IsFault(DWORD dwCode)
{
    return (dwCode & 0xE0000000) == 0xC0000000;
}

LONG CALLBACK SendFaultToGuard(EXCEPTION_POINTERS* pException)
{
    if (!t_ppFaultJump || !IsFault(pException->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    pException->ContextRecord->Eip = reinterpret_cast<DWORD>(&ResumeAtFaultGuard);
    return EXCEPTION_CONTINUE_EXECUTION;
}

class FaultGuard
{
public:
    FaultGuard() : m_ppPrevious(t_ppFaultJump), m_hHandler(AddVectoredExceptionHandler(1, SendFaultToGuard)) {}
    ~FaultGuard()
    {
        t_ppFaultJump = m_ppPrevious;
        if (m_hHandler)
            RemoveVectoredExceptionHandler(m_hHandler);
    }
    FaultGuard(const FaultGuard&) = delete;
    FaultGuard& operator=(const FaultGuard&) = delete;

    void Arm() { t_ppFaultJump = m_apJump; }
    void** JumpBuffer() { return m_apJump; }

private:
    void** m_ppPrevious;
    PVOID m_hHandler;
    void* m_apJump[5];
};

// False when work raised a fault. The jump back skips every destructor between here and the fault,
// so work keeps no object that owns anything alive across a driver call.
template <typename Work>
bool RunFaultGuarded(Work work)
{
    FaultGuard guard;
    if (__builtin_setjmp(guard.JumpBuffer()) != 0)
        return false;
    guard.Arm();
    work();
    return true;
}

// A free record leaves its list together with its holder right after its context was deleted, with no
// driver call in between, so a fault inside the driver leaves no record pointing at a deleted holder.
// A context the driver refuses to delete (current on another thread) keeps its record and holder, and
// the next Free tries again.
template <typename Record>
void DeleteFreeContexts(std::vector<Record>& records)
{
    for (size_t i = 0; i < records.size();)
    {
        GLContextHolder* pHolder = records[i].m_pHolder;
        if (records[i].IsUsed())
        {
            ++i;
        }
        else if (!wglDeleteContext(pHolder->GetGLContext().GetRC()))
        {
            const DWORD dwError = GetLastError();
            LogScope scope("ResourceWarden::FreeResourcesInnerMethod");
            LOG_MESSAGE(scope, LOG_WARNING, "Cannot delete context %p (LastError = %lu)",
                        static_cast<void*>(pHolder->GetGLContext().GetRC()), dwError);
            ++i;
        }
        else
        {
            records.erase(records.begin() + i);
            delete pHolder;
        }
    }
}
} // namespace

ResourceWarden::ResourceWarden()
    : m_lock(NewCriticalSection()), m_hDestructWnd(nullptr), m_hDestructDC(nullptr), m_refCount(0),
      m_nMaxCacheSize(-1)
{
    // Static construction runs this before the logger exists and before any export can be called, so
    // the switch is fixed for the life of this copy of the library before anything could log.
    ReadDynamicLogSwitch();
}

ResourceWarden::~ResourceWarden()
{
    Free();
    // Whatever Free had to keep (a window it could not release) is let go here; the class stays
    // registered, as the window may still exist.
    ReleaseDC(m_hDestructWnd, m_hDestructDC);
    m_hDestructDC = nullptr;
    DestroyWindow(m_hDestructWnd);
    m_hDestructWnd = nullptr;
    DeleteCriticalSectionOnHeap(m_lock);
}

HRESULT STDMETHODCALLTYPE ResourceWarden::QueryInterface(REFIID riid, void** ppv) noexcept
{
    static const IID* const kIds[] = {&IID_IResourceWarden, &IID_IResourceWarden2, &IID_IResourceWarden3,
                                      &IID_IResourceWardenExternalContext};
    return QueryInterfaceByTable(this, riid, ppv, kIds);
}

ULONG STDMETHODCALLTYPE ResourceWarden::AddRef() noexcept
{
    return InterlockedIncrement(&m_refCount);
}

ULONG STDMETHODCALLTYPE ResourceWarden::Release() noexcept
{
    LONG nCount = InterlockedDecrement(&m_refCount);
    if (nCount == 0)
        Free();
    return nCount;
}

void STDMETHODCALLTYPE ResourceWarden::Free() noexcept
{
    if (!m_lock)
        return;
    CriticalSectionGuard guard(m_lock);
    if (!m_externalContexts.empty() && m_refCount <= 0)
    {
        LogScope scope("ResourceWarden::Free");
        LOG_MESSAGE(scope, LOG_ERROR,
                    "External context is not empty in release of ResourceManager from destructor. We have memory "
                    "leaks. We cannot release his resources");
    }
    const ClearTarget target = {nullptr, m_hDestructDC};
    if (!RunFaultGuarded([this, &target] { FreeResourcesInnerMethod(target); }))
        LogCrashFreeResources();
}

void ResourceWarden::FreeResourcesInnerMethod(const ClearTarget& target)
{
    if ((!m_contexts.empty() || !m_sharedContexts.empty()) && m_hDestructWnd && m_hDestructDC)
    {
        ClearCacheForTeardown(target);
        DeleteFreeContexts(m_contexts);
        DeleteFreeContexts(m_sharedContexts);
        if (m_refCount <= 0)
            DeleteContextLocks();
    }
    const bool bContextsLeft = !m_contexts.empty() || !m_sharedContexts.empty();
    if (m_refCount <= 0 && bContextsLeft)
    {
        LogScope scope("ResourceWarden::FreeResourcesInnerMethod");
        LOG_MESSAGE(scope, LOG_ERROR, "We did not destroy all contexts.");
    }
    // The window's device context carries the made contexts; it goes only when none is left.
    if (!bContextsLeft)
        ReleaseDestructWindow();
}

// With no reference left nobody may still hold one of these locks, so they are deleted unentered.
void ResourceWarden::DeleteContextLocks()
{
    for (auto& entry : m_contextLocks)
        DeleteCriticalSectionOnHeap(entry.second);
    m_contextLocks.clear();
}

void ResourceWarden::LogCrashFreeResources()
{
    LogScope scope("ResourceWarden::LogCrashFreeResources");
    LOG_MESSAGE(scope, LOG_ERROR, "Crash on free resoucres");
}

bool ResourceWarden::EnsureDestructWindow()
{
    CriticalSectionGuard guard(m_lock);
    if (m_hDestructWnd)
        return true;
    m_hDestructWnd = ContextWarden::CreateInvisibleWindow(GetModuleInstance());
    if (!m_hDestructWnd)
        return false;
    m_hDestructDC = GetDC(m_hDestructWnd);
    return ContextWarden::SetupPixelFormat(m_hDestructDC);
}

void ResourceWarden::ReleaseDestructWindow()
{
    if (m_hDestructDC)
    {
        ReleaseDC(m_hDestructWnd, m_hDestructDC);
        m_hDestructDC = nullptr;
    }
    if (m_hDestructWnd)
    {
        char szClassName[260] = {};
        GetClassNameA(m_hDestructWnd, szClassName, sizeof(szClassName));
        DestroyWindow(m_hDestructWnd);
        m_hDestructWnd = nullptr;
        UnregisterClassA(szClassName, GetModuleInstance());
    }
}
