// The resource manager as an object: construction and destruction, the reference count, the
// interface table, teardown and the invisible window.
#include "Common/OpenGLHelpers/ResourceWarden.h"

#include "Common/OpenGLHelpers/ContextWarden.h"
#include "log/CriticalSectionGuard.h"
#include "log/DynamicLog.h"
#include "module/InterfaceTable.h"
#include "module/ModuleInstance.h"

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
} // namespace

ResourceWarden::ResourceWarden()
    : m_lock(NewCriticalSection()), m_hDestructWnd(nullptr), m_hDestructDC(nullptr), m_refCount(0)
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
    FreeResourcesInnerMethod();
}

void ResourceWarden::FreeResourcesInnerMethod()
{
    // The window's device context carries the made contexts; it goes only when none is left.
    if (m_contexts.empty() && m_sharedContexts.empty())
        ReleaseDestructWindow();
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
