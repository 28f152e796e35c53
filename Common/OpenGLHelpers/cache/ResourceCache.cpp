// The cache's records: their sizes, the parts of the contexts, the trim's schedule, the ids of shader
// sources, and the check of the invariants.
#include "Common/OpenGLHelpers/cache/ResourceCache.h"

#include "Common/OpenGLHelpers/cache/ClearResourceStrategy.h"
#include "Common/OpenGLHelpers/cache/HashRecipe.h"
#include "Common/OpenGLHelpers/cache/TextBytes.h"
#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "platform/LockOrder.h"

#include <cstring>
#include <iterator>
#include <new>

int ResourceCache::s_nNextSourceId = 100;

namespace
{
// An object is old enough for the age pass once this many ticks passed since its last hand-out; the
// free-memory figure is read at most once per the same interval.
constexpr DWORD kAgeInterval = ClearResourceByTimeStrategy::kMaxIdleMilliseconds + 1;

// A tick's place relative to now, for ticks within about 24 days of it either way.
LONG Relative(DWORD dwTick, DWORD dwNow)
{
    return static_cast<LONG>(dwTick - dwNow);
}
} // namespace

void CacheRecords::RenderBufferData::UpdateSize()
{
    nSize = pImage ? pImage->GetSizeKB() : 0;
}

void CacheRecords::BufferData::UpdateSize()
{
    nSize = nBytes / 1024;
}

void CacheRecords::TextureData::UpdateSize()
{
    nSize = pTexture ? pTexture->GetSizeKB() : 0;
}

ResourceCache::AllContexts::AllContexts(ResourceCache& cache)
    : m_cache(cache), m_bTaken(cache.m_dwAllContextsOwner != GetCurrentThreadId())
{
    if (!m_bTaken)
        return;
    cache.ForEachContext([](ContextCache& context) { context.Lock().Enter(); });
    cache.m_dwAllContextsOwner = GetCurrentThreadId();
}

ResourceCache::AllContexts::~AllContexts()
{
    if (!m_bTaken)
        return;
    m_cache.m_dwAllContextsOwner = 0;
    m_cache.ForEachContext([](ContextCache& context) { context.Lock().Leave(); });
}

// The age pass is due at once: the first trim finds out when it is next due on the cache's own clock.
ResourceCache::ResourceCache(const CriticalSection& managerLock)
    : m_managerLock(managerLock), m_dwAgeDueAt(GetTickCount())
{
}

void ResourceCache::ExpectEveryPart(const char* pszWork) const
{
    if (LockOrder::AreChecksOn() && m_dwAllContextsOwner != GetCurrentThreadId())
        LockOrder::ReportNotHeld("every context's part of the cache", pszWork);
}

ResourceCache::~ResourceCache() = default;

ContextCache* ResourceCache::FindContext(const GLContextHolder* pHolder) const noexcept
{
    return m_directory.Find(pHolder->GetGLContext().GetRC());
}

// The spare list has room for every part, so that a retirement never needs memory.
ContextCache* ResourceCache::AttachContext(const GLContextHolder* pHolder) noexcept
{
    m_managerLock.ExpectHeld("ResourceCache::AttachContext");
    const HGLRC hRC = pHolder->GetGLContext().GetRC();
    try
    {
        auto entry = m_contexts.find(hRC);
        if (entry == m_contexts.end())
        {
            m_spareContexts.reserve(m_contexts.size() + m_spareContexts.size() + 1);
            std::unique_ptr<ContextCache> pPart = TakeSpareContext(hRC);
            entry = m_contexts.emplace(hRC, std::move(pPart)).first;
            // This thread holds every other part lock: the guard leaves this one too.
            if (m_dwAllContextsOwner == GetCurrentThreadId())
                entry->second->Lock().Enter();
        }
        m_directory.File(hRC, entry->second.get());
        return entry->second.get();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

std::unique_ptr<ContextCache> ResourceCache::TakeSpareContext(HGLRC hRC)
{
    if (m_spareContexts.empty())
        return std::unique_ptr<ContextCache>(new ContextCache(hRC));
    std::unique_ptr<ContextCache> pPart = std::move(m_spareContexts.back());
    m_spareContexts.pop_back();
    CriticalSectionGuard lock(pPart->Lock());
    pPart->Reassign(hRC);
    return pPart;
}

void ResourceCache::RetireContext(HGLRC hRC) noexcept
{
    m_managerLock.ExpectHeld("ResourceCache::RetireContext");
    const auto entry = m_contexts.find(hRC);
    if (entry != m_contexts.end() && !entry->second->HasRecords())
        Retire(entry);
}

void ResourceCache::RetireEmptyContexts(const ContextCache* pKeep) noexcept
{
    ExpectEveryPart("ResourceCache::RetireEmptyContexts");
    for (auto entry = m_contexts.begin(); entry != m_contexts.end();)
        entry = entry->second.get() != pKeep && !entry->second->HasRecords() ? Retire(entry) : std::next(entry);
}

std::map<HGLRC, std::unique_ptr<ContextCache>>::iterator ResourceCache::Retire(
    std::map<HGLRC, std::unique_ptr<ContextCache>>::iterator entry) noexcept
{
    ContextCache& part = *entry->second;
    m_directory.Erase(entry->first);
    {
        CriticalSectionGuard lock(part.Lock());
        for (int nKind = 0; nKind < WARDEN_KIND_COUNT; ++nKind)
            m_anRetiredReused[nKind] += part.Reused(static_cast<WardenObjectKind>(nKind));
        part.Retire();
    }
    // A pass over every context on this thread holds the part's lock and would leave it only while the
    // part is among the passes' parts.
    if (m_dwAllContextsOwner == GetCurrentThreadId())
        part.Lock().Leave();
    m_spareContexts.push_back(std::move(entry->second));
    return m_contexts.erase(entry);
}

bool ResourceCache::HasRecordsOf(HGLRC hRC)
{
    const auto entry = m_contexts.find(hRC);
    return entry != m_contexts.end() && entry->second->HasRecords();
}

bool ResourceCache::HasHandedOutRecordsOf(HGLRC hRC)
{
    bool bHandedOut = false;
    ForEachRecordOf(hRC, [&bHandedOut](const GLResourceBasicInfo& record) { bHandedOut = bHandedOut || record.nRef != 0; });
    return bHandedOut;
}

bool ResourceCache::HasAged(DWORD dwSince, DWORD dwNow)
{
    return dwNow - dwSince >= kAgeInterval;
}

void ResourceCache::SetMaxSize(long long nMaxSizeKB)
{
    m_nMaxSize = nMaxSizeKB;
    UpdateOverBudget();
}

// The bound is never more than one interval ahead of now: one further ahead is stale (the clock wrapped
// or was set), and the trim finds the right one.
bool ResourceCache::IsAgeDue(DWORD dwNow) const noexcept
{
    const LONG nAhead = Relative(m_dwAgeDueAt.load(std::memory_order_relaxed), dwNow);
    return nAhead <= 0 || nAhead > static_cast<LONG>(kAgeInterval);
}

// Give-backs of different contexts race here; each lowers the bound only, so the earliest wins. A
// give-back served on its context's part lock alone read the clock before it took the lock, and a pass on
// another thread may have set the bound from a later reading since: a bound more than an interval past
// the caller's reading is stale only if it is so past the clock's present one.
void ResourceCache::NoteIdleSince(DWORD dwLastUse, DWORD dwNow) noexcept
{
    if (Relative(m_dwAgeDueAt.load(std::memory_order_relaxed), dwNow) > static_cast<LONG>(kAgeInterval))
        dwNow = Now();
    const DWORD dwDueAt = dwLastUse + kAgeInterval;
    DWORD dwCurrent = m_dwAgeDueAt.load(std::memory_order_relaxed);
    while (!IsAgeDue(dwNow) && Relative(dwDueAt, dwNow) < Relative(dwCurrent, dwNow) &&
           !m_dwAgeDueAt.compare_exchange_weak(dwCurrent, dwDueAt, std::memory_order_relaxed))
    {
    }
}

void ResourceCache::NoteContextFree(DWORD dwNow) noexcept
{
    m_managerLock.ExpectHeld("ResourceCache::NoteContextFree");
    if (!m_bFreeContexts)
        SetFreeContexts(true, dwNow);
}

void ResourceCache::SetFreeContexts(bool bAny, DWORD dwOldest) noexcept
{
    m_managerLock.ExpectHeld("ResourceCache::SetFreeContexts");
    m_bFreeContexts = bAny;
    m_dwFreeContextsSince = dwOldest;
    if (bAny)
        NoteIdleSince(dwOldest, Now());
}

void ResourceCache::RecomputeAgeDue(DWORD dwNow)
{
    ExpectEveryPart("ResourceCache::RecomputeAgeDue");
    DWORD dwDueAt = dwNow + kAgeInterval;
    if (m_bFreeContexts && Relative(m_dwFreeContextsSince + kAgeInterval, dwNow) < Relative(dwDueAt, dwNow))
        dwDueAt = m_dwFreeContextsSince + kAgeInterval;
    ForEachList(RESOURCE_TYPE_TRIMMED, [&](auto& list) {
        const auto longestIdle = list.LongestIdle();
        if (longestIdle != list.end() && Relative(longestIdle->nLastUseTime + kAgeInterval, dwNow) < Relative(dwDueAt, dwNow))
            dwDueAt = longestIdle->nLastUseTime + kAgeInterval;
    });
    m_dwAgeDueAt.store(dwDueAt, std::memory_order_relaxed);
}

bool ResourceCache::IsFreeMemoryDue(DWORD dwNow) const noexcept
{
    return !m_bFreeMemoryRead.load(std::memory_order_relaxed) ||
           Relative(m_dwFreeMemoryDueAt.load(std::memory_order_relaxed), dwNow) <= 0;
}

bool ResourceCache::TakeFreeMemoryTurn(DWORD dwNow)
{
    m_managerLock.ExpectHeld("ResourceCache::TakeFreeMemoryTurn");
    if (!IsFreeMemoryDue(dwNow))
        return false;
    m_dwFreeMemoryDueAt.store(dwNow + kAgeInterval, std::memory_order_relaxed);
    m_bFreeMemoryRead.store(true, std::memory_order_relaxed);
    return true;
}

void ResourceCache::SetTickSource(TickSource pfnTickCount)
{
    m_pfnTickCount = pfnTickCount;
    m_dwAgeDueAt.store(Now(), std::memory_order_relaxed);
    m_bFreeMemoryRead.store(false, std::memory_order_relaxed);
}

int ResourceCache::GetSourceId(ContextCache* pContext, int nLength, const void* pSource)
{
    m_managerLock.ExpectHeld("ResourceCache::GetSourceId");
    const size_t nBytes = TextBytes::Of(nLength, pSource);
    if (nBytes == 0)
        return 0;
    const char* pBytes = static_cast<const char*>(pSource);
    const size_t nHash = HashRecipe::OfBytes(pBytes, nBytes);
    const KnownSource* pKnown = nullptr;
    const auto known = m_shaderSources.equal_range(nHash);
    for (auto entry = known.first; entry != known.second && !pKnown; ++entry)
        if (entry->second.bytes.size() == nBytes && TextBytes::Equal(entry->second.bytes.data(), pBytes, nBytes))
            pKnown = &entry->second;
    if (!pKnown)
        pKnown = &m_shaderSources.emplace(nHash, KnownSource{std::string(pBytes, nBytes), s_nNextSourceId++})->second;
    if (pContext)
    {
        CriticalSectionGuard lock(pContext->Lock());
        pContext->RememberSource(nHash, pKnown->bytes, pKnown->nId);
    }
    return pKnown->nId;
}

int ResourceCache::FindKnownSourceId(ContextCache& context, int nLength, const void* pSource) const
{
    context.Lock().ExpectHeld("ResourceCache::FindKnownSourceId");
    if (const int nId = context.FindSourceIdByPlace(pSource, nLength))
        return nId;
    const size_t nBytes = TextBytes::Of(nLength, pSource);
    if (nBytes == 0)
        return 0;
    return context.FindSourceIdByHash(pSource, nLength, HashRecipe::OfBytes(static_cast<const char*>(pSource), nBytes),
                                      nBytes);
}

std::string ResourceCache::CheckInvariants()
{
    m_managerLock.ExpectHeld("ResourceCache::CheckInvariants");
    AllContexts locked(*this);
    std::string failure;
    long long nChargedKB = 0;
    const DWORD dwNow = Now();
    ForEachContext([&](ContextCache& context) {
        if (failure.empty())
            failure = CheckContext(context, dwNow, nChargedKB);
    });
    if (failure.empty() && nChargedKB != m_nSize)
        failure = "the charged size is not the sum of the records' sizes";
    if (failure.empty() && m_bOverBudget.load() != IsOverflow())
        failure = "the budget flag does not tell whether the cache is over its budget";
    for (const std::unique_ptr<ContextCache>& pSpare : m_spareContexts)
        if (failure.empty() && (pSpare->GetRC() || pSpare->HasRecords()))
            failure = "a part kept for reuse belongs to a context or holds records";
    return failure;
}

std::string ResourceCache::CheckContext(ContextCache& context, DWORD dwNow, long long& nChargedKB)
{
    std::string failure;
    const bool bAgeDue = IsAgeDue(dwNow);
    const DWORD dwAgeDueAt = m_dwAgeDueAt.load();
    context.ForEachList(RESOURCE_TYPE_ALL, [&](const auto& list) {
        if (failure.empty())
            failure = list.Validate(dwNow);
        list.ForEach([&](const auto& record) {
            // A wrapper that lost its GL name to an error seen while logging has no holder left; it
            // still belongs to its record.
            const GLContextHolder* pHolder = record.Resource()->m_pContext;
            if (!failure.empty())
                return;
            if (record.hRC != context.GetRC() || m_directory.Find(context.GetRC()) != &context)
                failure = "a record is not in the part of its context";
            else if (pHolder && (pHolder->GetGLContext().GetRC() != record.hRC ||
                                 pHolder->GetGLContext().GetDC() != record.hDC))
                failure = "a wrapper was made on another context than its record's";
            else if (record.nRef == 0 && (record.kType & RESOURCE_TYPE_TRIMMED) && !bAgeDue &&
                     Relative(record.nLastUseTime + kAgeInterval, dwNow) < Relative(dwAgeDueAt, dwNow))
                failure = "an idle object ages before the age pass is due";
            nChargedKB += record.nSize;
        });
    });
    ResourceCacheList<TextureData>& textures = context.List<TextureData>();
    for (const GLTexture* pTexture : context.DeferredDetaches())
    {
        const auto position = textures.FindByWrapper(pTexture);
        if (failure.empty() && (position == textures.end() || position->nRef == 0))
            failure = "a texture whose detach waits is not handed out on its context";
    }
    return failure;
}
