// ResourceCache: the records of every GL object the manager's cache made, per context and by kind, the
// kilobytes they are charged against the budget, when a trim is next due, the clock of their times,
// the ids of shader sources, and the check of the cache's invariants. It makes no GL call: the manager
// creates, reuses and deletes the wrappers, and tells the cache what it did.
//
// Locks: which records exist (appends, removals, the contexts' parts and the budget) changes only
// under the manager's lock and the record's part lock; the idle state of a context's records
// (hand-outs and give-backs) under that context's part lock alone, so that requests on different contexts
// never wait on each other. The trim's state is read without a lock. A pass over every context holds
// the manager's lock and every part lock (AllContexts).
#pragma once

#include "Common/OpenGLHelpers/cache/CacheRecords.h"
#include "Common/OpenGLHelpers/cache/ContextCache.h"
#include "Common/OpenGLHelpers/cache/PointerDirectory.h"
#include "Common/OpenGLHelpers/cache/ResourceCacheList.h"
#include "platform/CriticalSectionGuard.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

class GLContextHolder;
class GLTexture;

class ResourceCache : public CacheRecords
{
public:
    // The clock of the cache's times, GetTickCount unless a test sets its own.
    typedef DWORD(WINAPI* TickSource)();

    // Every part lock for the life of a block, taken in one order with the manager's lock held;
    // one taken while this thread holds them all already takes nothing, so that a pass run from inside
    // another, or from a teardown that may jump over destructors, never counts a lock twice.
    class AllContexts
    {
    public:
        explicit AllContexts(ResourceCache& cache);
        ~AllContexts();
        AllContexts(const AllContexts&) = delete;
        AllContexts& operator=(const AllContexts&) = delete;

    private:
        ResourceCache& m_cache;
        bool m_bTaken;
    };

    // The manager's lock, which the work said to run under it asserts in a checking build.
    explicit ResourceCache(const CriticalSection& managerLock);
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // ---- Contexts --------------------------------------------------------------------------------
    // Without a lock: the part of the holder's context, or of a rendering context; null until a request
    // on that context went through AttachContext. A hint: see AttachContext.
    ContextCache* FindContext(const GLContextHolder* pHolder) const noexcept;
    ContextCache* FindContext(HGLRC hRC) const noexcept { return m_directory.Find(hRC); }
    // Under the manager's lock: the part of the holder's context, made for its first request (or one
    // kept from a context gone) and filed under its rendering context; null when memory ran out.
    // A part found without a lock belongs to the context only if it says so under its lock
    // (ContextCache::BelongsTo).
    ContextCache* AttachContext(const GLContextHolder* pHolder) noexcept;
    // Under the manager's lock, for a context that is gone: its part leaves the directory and the
    // passes and is kept empty for a later context. A part that still holds records (objects a plug-in
    // holds past its context's end) stays until the last goes.
    void RetireContext(HGLRC hRC) noexcept;
    // Under the manager's lock and every part lock: every part without records but pKeep goes as
    // RetireContext's do; the context's next request files it a part again.
    void RetireEmptyContexts(const ContextCache* pKeep) noexcept;
    // The parts of contexts alive and of those gone whose objects are still held, and the empty ones
    // kept for reuse.
    size_t CountContexts() const { return m_contexts.size(); }
    size_t CountSpareContexts() const { return m_spareContexts.size(); }
    // Under the manager's lock: the part whose list of the kind holds the wrapper, for any pointer at
    // all; null for none.
    template <typename Record>
    ContextCache* OwnerOf(const typename Record::Wrapper* pWrapper)
    {
        m_managerLock.ExpectHeld("ResourceCache::OwnerOf");
        for (auto& entry : m_contexts)
            if (entry.second->List<Record>().Holds(pWrapper))
                return entry.second.get();
        return nullptr;
    }

    // Under the manager's lock, and the context's part lock to read idle states.
    template <typename Visit>
    void ForEachContext(Visit visit)
    {
        m_managerLock.ExpectHeld("ResourceCache::ForEachContext");
        for (auto& entry : m_contexts)
            visit(*entry.second);
    }
    // Calls visit(list) for every context's list of each kind the mask selects.
    template <typename Visit>
    void ForEachList(BYTE mask, Visit visit)
    {
        ForEachContext([&](ContextCache& context) { context.ForEachList(mask, visit); });
    }
    bool HoldsTexture(const GLTexture* pTexture) { return OwnerOf<TextureData>(pTexture) != nullptr; }
    // Records of one kind of every context, handed out or idle, and the kilobytes they are charged.
    template <typename Record>
    int Count()
    {
        int nCount = 0;
        ForEachContext([&nCount](ContextCache& context) { nCount += context.List<Record>().Count(); });
        return nCount;
    }
    template <typename Record>
    long long SumOfSizes()
    {
        long long nSum = 0;
        ForEachContext([&nSum](ContextCache& context) { nSum += context.List<Record>().SumOfSizes(); });
        return nSum;
    }

    // Whether any record of an object made on the context is left, handed out or idle; handed out.
    bool HasRecordsOf(HGLRC hRC);
    bool HasHandedOutRecordsOf(HGLRC hRC);
    // How often the idle objects of contexts now gone were served again.
    LONG RetiredReused(WardenObjectKind kind) const { return m_anRetiredReused[kind]; }
    // Calls visit(record) for every record made on the context, in every list.
    template <typename Visit>
    void ForEachRecordOf(HGLRC hRC, Visit visit)
    {
        const auto entry = m_contexts.find(hRC);
        if (entry == m_contexts.end())
            return;
        entry->second->ForEachList(RESOURCE_TYPE_ALL, [&](const auto& list) { list.ForEach(visit); });
    }

    // Visits the records of one kind of every context in the walk's order, merged across contexts by
    // creation, while canContinue() holds: visit(context, list, position), which may erase the record.
    // With every part lock held.
    template <typename Record, typename IsAged, typename CanContinue, typename Visit>
    void Walk(ResourceWalk walk, IsAged isAged, CanContinue canContinue, Visit visit);

    // ---- Records ---------------------------------------------------------------------------------
    // Under the manager's lock. Records a new object made on the context and charges its size; throws
    // std::bad_alloc with nothing changed.
    template <typename Record>
    void Add(ContextCache& context, const Record& record);
    // Forgets the record of an object already deleted and takes its charge off; returns the next
    // record in creation order.
    template <typename Record>
    typename ResourceCacheList<Record>::Position Remove(ContextCache& context, ResourceCacheList<Record>& list,
                                                        typename ResourceCacheList<Record>::Position position);
    // Under the context's part lock: the record is idle again, and the age pass is due when it ages, unless
    // another record ages first.
    template <typename Record>
    void GiveBack(const ContextCache& context, ResourceCacheList<Record>& list,
                  typename ResourceCacheList<Record>::Position position, DWORD dwNow)
    {
        context.Lock().ExpectHeld("ResourceCache::GiveBack");
        list.GiveBack(position);
        if (Record::kType & RESOURCE_TYPE_TRIMMED)
            NoteIdleSince(position->nLastUseTime, dwNow);
    }

    // ---- Budget and trim -------------------------------------------------------------------------
    // Kilobytes charged by the records of all lists, and the budget (-1 until it is sized); in 64 bits,
    // since one large float texture alone is more than 32 bits of bytes.
    long long GetSize() const { return m_nSize; }
    long long GetMaxSize() const { return m_nMaxSize; }
    void SetMaxSize(long long nMaxSizeKB);
    bool IsOverflow() const { return m_nSize > m_nMaxSize; }
    bool IsBelowHalf() const { return m_nSize < m_nMaxSize / 2; }

    // Without a lock: whether a trim would do anything at dwNow: over budget, an idle object old
    // enough for the age pass, or (for a holder that reports free memory) a reading of it due.
    bool IsTrimDue(DWORD dwNow, bool bReadsFreeMemory) const noexcept
    {
        return m_bOverBudget.load(std::memory_order_relaxed) || IsAgeDue(dwNow) ||
               (bReadsFreeMemory && IsFreeMemoryDue(dwNow));
    }
    bool IsAgeDue(DWORD dwNow) const noexcept;
    // Under the manager's lock: a context became free at dwNow, or (SetFreeContexts, after the age pass
    // looked at them all) the context free longest has been so since dwOldest, or none is. The age pass
    // is due at the latest when that one has been free for an age interval.
    void NoteContextFree(DWORD dwNow) noexcept;
    void SetFreeContexts(bool bAny, DWORD dwOldest) noexcept;
    // Whether something last used at dwSince has aged by dwNow.
    static bool HasAged(DWORD dwSince, DWORD dwNow);
    // With every part lock held, after a pass: the age pass is next due when the idle object
    // handed out longest ago ages.
    void RecomputeAgeDue(DWORD dwNow);
    // Under the manager's lock: whether free memory is to be read now; if so, the next reading is due
    // one age interval later.
    bool TakeFreeMemoryTurn(DWORD dwNow);

    DWORD Now() const { return m_pfnTickCount(); }
    void SetTickSource(TickSource pfnTickCount);

    // ---- Shader sources ----------------------------------------------------------------------------
    // The id of a shader source, process-wide: the same text has the same id for the life of the
    // process. 0 for no source. With an explicit length the bytes are taken as they are, zeros
    // included, so a scrambled source is identified by its packed image. A known source is found by
    // the hash of its bytes and one comparison with the copy kept at its first request; only a new
    // source is copied (and may throw std::bad_alloc). Under the manager's lock; the context, when
    // given, remembers the id (under its lock).
    int GetSourceId(ContextCache* pContext, int nLength, const void* pSource);
    // Under the context's part lock alone: the id of a source the context's programs were asked with
    // before; 0 when it was not, or for no source (GetSourceId tells which). A source asked from the
    // place it was last found from is only compared with its bytes there.
    int FindKnownSourceId(ContextCache& context, int nLength, const void* pSource) const;

    // A pass over every part: in a checking build, the process ends when this thread does not hold
    // every part lock (AllContexts).
    void ExpectEveryPart(const char* pszWork) const;

    // Empty when every invariant holds (each list in creation order with its indexes: the idle ones by
    // description and last use, and the wrapper index; every record with a wrapper made on its list's
    // context, whose part the directory finds under that context; every texture whose detach waits a
    // handed-out record of its context's part; the charged size the sum of the records and the
    // budget flag its comparison; the age pass due no later than any idle object ages); otherwise the
    // first one found broken. Under the manager's lock and every part lock.
    std::string CheckInvariants();

private:
    // A record given back last used at dwLastUse: the age pass is due at the latest when it ages.
    void NoteIdleSince(DWORD dwLastUse, DWORD dwNow) noexcept;
    // A part kept from a context gone, or a new one; may throw std::bad_alloc.
    std::unique_ptr<ContextCache> TakeSpareContext(HGLRC hRC);
    // The part, without records, leaves for the spare parts; returns the next entry.
    std::map<HGLRC, std::unique_ptr<ContextCache>>::iterator Retire(
        std::map<HGLRC, std::unique_ptr<ContextCache>>::iterator entry) noexcept;
    bool IsFreeMemoryDue(DWORD dwNow) const noexcept;
    void UpdateOverBudget() { m_bOverBudget.store(IsOverflow(), std::memory_order_relaxed); }
    std::string CheckContext(ContextCache& context, DWORD dwNow, long long& nChargedKB);

    const CriticalSection& m_managerLock;
    std::map<HGLRC, std::unique_ptr<ContextCache>> m_contexts;
    // Rendering contexts to their parts: an entry goes when its context's part is retired, so the
    // directory holds no more entries than contexts alive at once.
    PointerDirectory<ContextCache> m_directory;
    // Parts of contexts gone, empty, for the next contexts: never freed, since a reader may still hold
    // one it found in the directory.
    std::vector<std::unique_ptr<ContextCache>> m_spareContexts;
    LONG m_anRetiredReused[WARDEN_KIND_COUNT] = {};
    DWORD m_dwAllContextsOwner = 0;
    unsigned long long m_nLastSequence = 0;
    long long m_nSize = 0;
    long long m_nMaxSize = -1;
    std::atomic<bool> m_bOverBudget{true};
    // The tick at which the idle object handed out longest ago ages (see IsAgeDue).
    std::atomic<DWORD> m_dwAgeDueAt;
    std::atomic<DWORD> m_dwFreeMemoryDueAt{0};
    // Since when the context free longest has been free, while m_bFreeContexts.
    bool m_bFreeContexts = false;
    DWORD m_dwFreeContextsSince = 0;
    std::atomic<bool> m_bFreeMemoryRead{false};
    TickSource m_pfnTickCount = &GetTickCount;
    struct KnownSource
    {
        std::string bytes;
        int nId;
    };
    std::unordered_multimap<size_t, KnownSource> m_shaderSources;
    static int s_nNextSourceId;
};

template <typename Record, typename IsAged, typename CanContinue, typename Visit>
void ResourceCache::Walk(ResourceWalk walk, IsAged isAged, CanContinue canContinue, Visit visit)
{
    ExpectEveryPart("ResourceCache::Walk");
    ForEachContext([&](ContextCache& context) { context.List<Record>().BeginWalk(walk, isAged); });
    const bool bNewestFirst = walk == WALK_IDLE_NEWEST_MADE;
    while (canContinue())
    {
        ContextCache* pNext = nullptr;
        unsigned long long nNextSequence = 0;
        ForEachContext([&](ContextCache& context) {
            ResourceCacheList<Record>& list = context.List<Record>();
            if (list.WalkNext() == list.end())
                return;
            const unsigned long long nSequence = list.SequenceOf(list.WalkNext());
            if (!pNext || (bNewestFirst ? nSequence > nNextSequence : nSequence < nNextSequence))
            {
                pNext = &context;
                nNextSequence = nSequence;
            }
        });
        if (!pNext)
            return;
        ResourceCacheList<Record>& list = pNext->List<Record>();
        visit(*pNext, list, list.TakeWalkNext());
    }
}

template <typename Record>
void ResourceCache::Add(ContextCache& context, const Record& record)
{
    m_managerLock.ExpectHeld("ResourceCache::Add");
    CriticalSectionGuard lock(context.Lock());
    context.List<Record>().Append(record, m_nLastSequence + 1);
    ++m_nLastSequence;
    m_nSize += record.nSize;
    UpdateOverBudget();
    if (record.nRef == 0 && (Record::kType & RESOURCE_TYPE_TRIMMED))
        NoteIdleSince(record.nLastUseTime, Now());
}

template <typename Record>
typename ResourceCacheList<Record>::Position ResourceCache::Remove(ContextCache& context,
                                                                   ResourceCacheList<Record>& list,
                                                                   typename ResourceCacheList<Record>::Position position)
{
    CriticalSectionGuard lock(context.Lock());
    m_nSize -= position->nSize;
    UpdateOverBudget();
    if constexpr (std::is_same<Record, TextureData>::value)
        context.EndDeferredDetach(position->Resource());
    return list.Erase(position);
}
