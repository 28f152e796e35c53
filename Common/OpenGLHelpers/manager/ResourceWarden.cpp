// The resource manager as an object: construction and destruction, the reference count, the
// interface table and teardown.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include "Common/OpenGLHelpers/manager/CacheOperation.h"
#include "Common/OpenGLHelpers/cache/ClearResourceStrategy.h"
#include "Common/OpenGLHelpers/holder/ContextSwitch.h"
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "platform/FaultGuard.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"
#include "platform/InterfaceTable.h"

#include <algorithm>


ResourceWarden::ResourceWarden(InvisibleWindow& window)
    : m_lock(kLockSpinCount, LockRank::Manager, "the resource manager's lock"), m_cache(m_lock), m_window(window), m_refCount(0), m_statistics(*this, m_lock, m_cache)
{
    // Static construction runs this before the logger exists and before any export can be called, so
    // the switch and the settings are fixed for the life of this copy of the library.
    ReadDynamicLogSwitch();
    m_nBudgetSettingKB = ReadBudgetSetting();
}

ResourceWarden::~ResourceWarden()
{
    Free();
}

HRESULT STDMETHODCALLTYPE ResourceWarden::QueryInterface(REFIID riid, void** ppv) noexcept
{
    static const IID* const kIds[] = {&IID_IResourceWarden, &IID_IResourceWarden2, &IID_IResourceWarden3,
                                      &IID_IResourceWardenExternalContext};
    // The statistics are an object of their own, whose references are the manager's.
    if (ppv && IsEqualIID(riid, IID_IResourceWardenStatistics))
    {
        *ppv = static_cast<IResourceWardenStatistics*>(&m_statistics);
        AddRef();
        return S_OK;
    }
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
    {
        Free();
        // Outside the manager's lock, which the loader lock's owner may be waiting for: the window thread's
        // end needs the loader lock. Once it has ended, the caller's last FreeLibrary unmaps the library.
        m_window.WaitForReleasedThread();
    }
    return nCount;
}

void STDMETHODCALLTYPE ResourceWarden::Free() noexcept
{
    if (!m_lock.Get())
        return;
    CacheOperation operation(*this, nullptr);
    if (m_contexts.HasExternal() && m_refCount <= 0)
    {
        LogScope scope("ResourceWarden::Free");
        LOG_MESSAGE(scope, LOG_ERROR,
                    "External context is not empty in release of ResourceManager from destructor. We have memory "
                    "leaks. We cannot release his resources");
    }
    const ClearTarget target = {m_window.GetDC(), true};
    ResourceCache::AllContexts locked(m_cache);
    RunTeardownGuarded([this, &target] { DeleteCacheAndFreeContexts(target); });
}

// Each deletion of a teardown runs under a guard of its own (RunDeletionGuarded); this one catches a
// fault between them, and puts the thread's current context back, so that nothing of the interrupted
// work stays behind on the thread.
template <typename Work>
void ResourceWarden::RunTeardownGuarded(Work work)
{
    ContextSwitch callers;
    if (!RunDeletionGuarded(work))
        callers.Restore();
}

// A fault caught in the driver jumps over every destructor between it and the guard: the scopes opened
// down there are closed here.
bool ResourceWarden::RunDeletionGuarded(void (*pfnWork)(void*), void* pWork)
{
    const size_t nScopeDepth = LogScope::OpenDepth();
    if (RunFaultGuarded([pfnWork, pWork] { pfnWork(pWork); }))
        return true;
    LogScope::CloseDownTo(nScopeDepth);
    LogCrashFreeResources();
    return false;
}

// A context counts as held while a caller holds it or any object made on it, or while the cache keeps
// an object the teardown pass could not delete (its context could not be made current): deleting the
// context would leave that object's wrapper with a deleted holder, and its GL name alive for good in
// the share group when another context shares the context's names. The next Free tries again.
bool ResourceWarden::IsHeld(const ContextRecord& record)
{
    return record.HasCallers() || m_cache.HasRecordsOf(record.GetRC()) || HasWrappedTexturesOn(record.Holder());
}

bool ResourceWarden::HasWrappedTexturesOn(const GLContextHolder* pHolder) const
{
    for (const GLTexture* pTexture : m_wrappedTextures)
        if (pTexture->m_pContext == pHolder)
            return true;
    return false;
}

// A free record leaves its list together with its holder right after its context was deleted, with no
// driver call in between, so a fault inside the driver leaves no record pointing at a deleted holder.
// A context the driver refuses to delete (current on another thread) keeps its record and holder, and
// the next Free tries again.
void ResourceWarden::DeleteFreeContexts(bool bEvenHeld)
{
    m_contexts.EraseMadeIf([this, bEvenHeld](ContextRecord& record) {
        return (bEvenHeld || !IsHeld(record)) && DeleteMadeContext(record);
    });
}

void ResourceWarden::DeleteCacheAndFreeContexts(const ClearTarget& target)
{
    if (m_contexts.HasMade() && m_window.Exists())
    {
        ClearCacheForTeardown(target);
        DeleteFreeContexts(false);
        if (m_refCount <= 0)
            m_contextLocks.RetireAll();
    }
    const bool bContextsLeft = m_contexts.HasMade();
    if (m_refCount <= 0 && bContextsLeft)
    {
        LogScope scope("ResourceWarden::FreeResourcesInnerMethod");
        LOG_MESSAGE(scope, LOG_ERROR, "We did not destroy all contexts.");
    }
    // The window's device context carries the made contexts; it goes only when none is left.
    if (!bContextsLeft)
        m_window.Release();
}

void ResourceWarden::Unload() noexcept
{
    if (!m_lock.Get())
        return;
    CacheOperation operation(*this, nullptr);
    ResourceCache::AllContexts locked(m_cache);
    ReportHeldAtUnload();
    const ClearTarget target = {m_window.GetDC(), true};
    RunTeardownGuarded([this, &target] { DeleteEverythingAtUnload(target); });
    ForgetEverything();
}

void ResourceWarden::ReportHeldAtUnload()
{
    int nObjects = static_cast<int>(m_wrappedTextures.size());
    m_cache.ForEachList(ResourceCache::RESOURCE_TYPE_ALL, [&nObjects](const auto& list) {
        list.ForEach([&nObjects](const auto& record) { nObjects += record.nRef; });
    });
    const int nContexts = m_contexts.CountHeld();
    if (nObjects == 0 && nContexts == 0)
        return;
    LogScope scope("ResourceWarden::Unload");
    LOG_MESSAGE(scope, LOG_ERROR, "Unloaded while plug-ins still held %d objects and %d contexts; all deleted",
                nObjects, nContexts);
}

// Every object is deleted on the context that made it, which no caller can hold any more; the made
// contexts go after them.
void ResourceWarden::DeleteEverythingAtUnload(const ClearTarget& target)
{
    m_contexts.ForgetUses();
    ClearEverythingForUnloadStrategy everything;
    ClearKindsByStrategy(everything, target, ResourceCache::RESOURCE_TYPE_ALL);
    DeleteFreeContexts(true);
}

// What could not be deleted on its context (a context current on another thread, a caught fault) is
// let go without GL: the wrappers and holders are freed, the GL names die with their contexts.
void ResourceWarden::ForgetEverything()
{
    ForgetAllRecords();
    for (GLTexture* pTexture : m_wrappedTextures)
        delete pTexture;
    m_wrappedTextures.clear();
    m_contexts.DeleteAll();
    InterlockedExchange(&m_nPendingCleanUps, 0);
    m_contextLocks.DeleteAll();
    m_window.Release();
}

void ResourceWarden::LogCrashFreeResources()
{
    LogScope scope("ResourceWarden::LogCrashFreeResources");
    LOG_MESSAGE(scope, LOG_ERROR, "Crash on free resoucres");
}
