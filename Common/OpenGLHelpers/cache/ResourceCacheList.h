// ResourceCacheList: the records of one kind of cached GL object made on one context, in the order the
// objects were made, with indexes beside that order: the idle records by description (hashed) and by
// last use, and every record by wrapper, so that a request and a release touch only the records they
// hand out or find, and the age pass only the records it deletes. The creation order of the cache as a whole
// is a sequence number the cache gives each record, so that passes can merge the lists of all contexts.
#pragma once

#include "Common/OpenGLHelpers/cache/OpenHashIndex.h"
#include "Common/OpenGLHelpers/cache/ResourceKey.h"
#include "Common/OpenGLHelpers/cache/ResourceWalk.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Record must provide Key(name) (a ResourceKey::View; the list gives the record's own szName) and
// Resource() (its wrapper, of type Record::Wrapper), the nRef flag and nLastUseTime. A record is handed
// out (nRef 1) or idle (nRef 0); only HandOut and GiveBack change which, since the idle indexes follow
// it. The idle indexes are chains through the records themselves, so neither a hand-out nor a give-back
// allocates, and neither can fail; only an append allocates (a record's description with its first
// record).
//
// The last-use order is the order of hand-outs: a record's place in it is fixed when it is handed
// out, not when it comes back, since its age runs from its last hand-out. On a clock that only goes
// forward that is also the order of nLastUseTime, oldest first, which Validate checks. A record given
// back finds its place in both chains from their newest end, where the record handed out last
// belongs: a give-back passes only the idle records handed out (or made) after it.
template <typename Record>
class ResourceCacheList
{
    struct Slot;
    using Slots = std::list<Slot>;
    using SlotRef = typename Slots::iterator;
    struct Link
    {
        Slot* pPrevious = nullptr;
        Slot* pNext = nullptr;
    };
    // Idle slots in the rising order of a number of theirs.
    struct Chain
    {
        Slot* pFirst = nullptr;
        Slot* pLast = nullptr;
        size_t nCount = 0;
    };
    // The records of one description, with its idle ones oldest-made first. Slots and descriptions
    // have cache lines of their own, since a hit writes them while other threads hit their contexts'.
    struct alignas(64) Description
    {
        explicit Description(const ResourceKey::View& view) : key(view) {}
        ResourceKey key;
        Chain idle;
        int nRecords = 0;
        typename std::list<Description>::iterator self;
    };

public:
    using Wrapper = typename Record::Wrapper;

    // A record's place in the creation order; it stays valid until that record is erased. It reads
    // the record only: the indexes depend on it.
    class Position
    {
    public:
        const Record& operator*() const { return m_slot->record; }
        const Record* operator->() const { return &m_slot->record; }
        Position& operator++()
        {
            ++m_slot;
            return *this;
        }
        bool operator==(const Position& other) const { return m_slot == other.m_slot; }
        bool operator!=(const Position& other) const { return m_slot != other.m_slot; }

    private:
        friend class ResourceCacheList;
        explicit Position(SlotRef slot) : m_slot(slot) {}
        SlotRef m_slot;
    };

    ResourceCacheList() = default;
    ResourceCacheList(const ResourceCacheList&) = delete;
    ResourceCacheList& operator=(const ResourceCacheList&) = delete;

    int Count() const { return static_cast<int>(m_slots.size()); }
    Position begin() { return Position(m_slots.begin()); }
    Position end() { return Position(m_slots.end()); }
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const Slot& slot : m_slots)
            visit(slot.record);
    }
    // The cache-wide creation number the record was appended with.
    static unsigned long long SequenceOf(Position position) { return position.m_slot->nSequence; }

    // The oldest-made idle record of the description; end() when there is none. Hashes the view once
    // and compares the name's bytes only with a description of the same hash and numbers.
    Position FindIdle(const ResourceKey::View& view)
    {
        const Description* pDescription = FindDescription(view, view.Hash());
        return pDescription && pDescription->idle.pFirst ? Position(pDescription->idle.pFirst->self) : end();
    }

    // The record that owns the wrapper; end() for a wrapper the list does not hold. The wrapper is not
    // dereferenced, so any pointer a caller passes is safe to look up.
    Position FindByWrapper(const Wrapper* pWrapper)
    {
        const SlotRef* pSlot = FindSlot(pWrapper);
        return pSlot ? Position(*pSlot) : end();
    }
    bool Holds(const Wrapper* pWrapper) const { return FindSlot(pWrapper) != nullptr; }

    // Appends at the end of the creation order under a sequence number higher than any the list
    // holds; throws std::bad_alloc with the list unchanged.
    void Append(const Record& record, unsigned long long nSequence)
    {
        if (m_agedScratch.capacity() <= m_slots.size())
            m_agedScratch.reserve(2 * m_slots.size() + 1);
        Slots staged;
        Slot& slot = *staged.emplace(staged.end());
        slot.record = record;
        slot.nSequence = nSequence;
        slot.nUseStamp = ++m_nLastUseStamp;
        slot.self = staged.begin();
        m_byWrapper.ReserveOneMore();
        Description& description = DescriptionOf(record.Key(record.szName));
        // Nothing below allocates or throws; the spliced slot keeps its iterator.
        m_byWrapper.Insert(HashRecipe::OfPointer(record.Resource()), slot.self);
        slot.pDescription = &description;
        ++description.nRecords;
        m_slots.splice(m_slots.end(), staged);
        if (slot.record.nRef == 0)
            EnterIdle(slot);
    }

    // The record goes out again: it leaves the idle indexes and its last use is now.
    void HandOut(Position position, DWORD dwNow)
    {
        Slot& slot = *position.m_slot;
        if (slot.record.nRef == 0)
            LeaveIdle(slot);
        slot.record.nRef = 1;
        slot.record.nLastUseTime = dwNow;
        slot.nUseStamp = ++m_nLastUseStamp;
    }

    void GiveBack(Position position)
    {
        Slot& slot = *position.m_slot;
        if (slot.record.nRef == 0)
            return;
        slot.record.nRef = 0;
        EnterIdle(slot);
    }

    // The record's wrapper may already be deleted: its address only serves as a key here. Returns the
    // next record in creation order.
    Position Erase(Position position)
    {
        Slot& slot = *position.m_slot;
        if (slot.record.nRef == 0)
            LeaveIdle(slot);
        const Wrapper* pWrapper = slot.record.Resource();
        m_byWrapper.Erase(HashRecipe::OfPointer(pWrapper), [pWrapper](SlotRef entry) { return entry->record.Resource() == pWrapper; });
        if (--slot.pDescription->nRecords == 0)
            EraseDescription(slot.pDescription);
        return Position(m_slots.erase(position.m_slot));
    }

    // The oldest- and the newest-made idle record, and the idle one made just after or just before an
    // idle record; end() for none. They step over the handed-out records, which only passes over the
    // whole cache do: those are rare, requests and releases are not.
    Position OldestMadeIdle() { return IdleFrom(begin()); }
    Position NewestMadeIdle() { return IdleBefore(end()); }
    Position IdleMadeAfter(Position idle) { return IdleFrom(++idle); }
    Position IdleMadeBefore(Position idle) { return IdleBefore(idle); }
    // The idle record handed out longest ago; end() for none.
    Position LongestIdle() { return m_idleByUse.pFirst ? Position(m_idleByUse.pFirst->self) : end(); }

    // The idle records from the one handed out longest ago on, as long as isAged holds, in creation
    // order; the walk stops at the first record for which it does not. The positions stay valid while
    // records are erased, up to the next call.
    template <typename IsAged>
    const std::vector<Position>& CollectAged(IsAged isAged)
    {
        m_agedScratch.clear();
        for (Slot* pSlot = m_idleByUse.pFirst; pSlot && isAged(pSlot->record); pSlot = pSlot->byUse.pNext)
            m_agedScratch.push_back(Position(pSlot->self));
        std::sort(m_agedScratch.begin(), m_agedScratch.end(),
                  [](const Position& a, const Position& b) { return a.m_slot->nSequence < b.m_slot->nSequence; });
        return m_agedScratch;
    }

    // A walk of one pass, one record at a time, so that a pass can merge the lists of every context by
    // sequence number: WalkNext is end() once the walk is over. The list moves on before it hands a
    // record out, so the pass may erase the record it got. isAged serves the aged walk only.
    template <typename IsAged>
    void BeginWalk(ResourceWalk walk, IsAged isAged)
    {
        m_walk = walk;
        m_nWalkIndex = 0;
        switch (walk)
        {
        case WALK_ALL_BY_CREATION:
            m_walkNext = begin();
            break;
        case WALK_IDLE_BY_CREATION:
            m_walkNext = OldestMadeIdle();
            break;
        case WALK_IDLE_NEWEST_MADE:
            m_walkNext = NewestMadeIdle();
            break;
        case WALK_AGED_IDLE_BY_CREATION:
            CollectAged(isAged);
            m_walkNext = m_agedScratch.empty() ? end() : m_agedScratch.front();
            break;
        }
    }
    Position WalkNext() const { return m_walkNext; }
    Position TakeWalkNext()
    {
        const Position taken = m_walkNext;
        switch (m_walk)
        {
        case WALK_ALL_BY_CREATION:
            ++m_walkNext;
            break;
        case WALK_IDLE_BY_CREATION:
            m_walkNext = IdleMadeAfter(taken);
            break;
        case WALK_IDLE_NEWEST_MADE:
            m_walkNext = IdleMadeBefore(taken);
            break;
        case WALK_AGED_IDLE_BY_CREATION:
            ++m_nWalkIndex;
            m_walkNext = m_nWalkIndex < m_agedScratch.size() ? m_agedScratch[m_nWalkIndex] : end();
            break;
        }
        return taken;
    }

    long long SumOfSizes() const
    {
        long long nSum = 0;
        for (const Slot& slot : m_slots)
            nSum += slot.record.nSize;
        return nSum;
    }

    // Empty when the list and its indexes agree; otherwise what is wrong. Ages are taken at dwNow.
    std::string Validate(DWORD dwNow) const
    {
        if (m_byWrapper.Count() != m_slots.size())
            return "the wrapper index does not hold every record exactly once";
        size_t nIdle = 0;
        for (auto slot = m_slots.begin(); slot != m_slots.end(); ++slot)
        {
            const std::string failure = ValidateSlot(slot);
            if (!failure.empty())
                return failure;
            if (slot != m_slots.begin() && std::prev(slot)->nSequence >= slot->nSequence)
                return "records are out of creation order";
            nIdle += slot->record.nRef == 0;
        }
        size_t nIdleByDescription = 0;
        int nRecordsByDescription = 0;
        if (m_byHash.Count() != m_descriptions.size())
            return "the description index does not hold every description exactly once";
        for (const Description& description : m_descriptions)
        {
            if (description.nRecords <= 0 || FindDescription(description.key, description.key.nHash) != &description)
                return "a description is hashed wrongly or has no record";
            if (!IsChainInOrder(description.idle, &Slot::byDescription, &Slot::nSequence))
                return "a description's idle records are out of creation order";
            nIdleByDescription += description.idle.nCount;
            nRecordsByDescription += description.nRecords;
        }
        if (nRecordsByDescription != Count())
            return "the descriptions do not count every record exactly once";
        if (!IsChainInOrder(m_idleByUse, &Slot::byUse, &Slot::nUseStamp))
            return "the last-use chain is out of the order of hand-outs";
        if (nIdleByDescription != nIdle || m_idleByUse.nCount != nIdle)
            return "an idle index does not hold exactly the idle records";
        return ValidateUseOrder(dwNow);
    }

private:
    struct alignas(64) Slot
    {
        Record record;
        unsigned long long nSequence = 0; // rises along the creation order
        unsigned long long nUseStamp = 0; // rises with every append and hand-out
        SlotRef self;
        Description* pDescription = nullptr;
        // In the chains while idle.
        Link byDescription;
        Link byUse;
    };

    // The first idle record from the position on, and the last one before it.
    Position IdleFrom(Position position)
    {
        while (position != end() && position->nRef != 0)
            ++position;
        return position;
    }
    Position IdleBefore(Position position)
    {
        for (SlotRef slot = position.m_slot; slot != m_slots.begin();)
            if ((--slot)->record.nRef == 0)
                return Position(slot);
        return end();
    }

    // Heap blocks of one size lie a multiple of 8 bytes apart: the low bits carry nothing.

    const SlotRef* FindSlot(const Wrapper* pWrapper) const
    {
        return m_byWrapper.Find(HashRecipe::OfPointer(pWrapper), [pWrapper](SlotRef slot) { return slot->record.Resource() == pWrapper; });
    }

    template <typename Key>
    Description* FindDescription(const Key& key, size_t nHash) const
    {
        Description* const* ppDescription =
            m_byHash.Find(nHash, [&key, nHash](const Description* pDescription) { return Matches(pDescription->key, key, nHash); });
        return ppDescription ? *ppDescription : nullptr;
    }
    static bool Matches(const ResourceKey& key, const ResourceKey::View& view, size_t nHash) { return key.Matches(view, nHash); }
    static bool Matches(const ResourceKey& key, const ResourceKey& other, size_t) { return &key == &other; }

    // The description's entry, made for its first record; throws std::bad_alloc with nothing changed.
    Description& DescriptionOf(const ResourceKey::View& view)
    {
        const size_t nHash = view.Hash();
        if (Description* pDescription = FindDescription(view, nHash))
            return *pDescription;
        m_byHash.ReserveOneMore();
        Description& description = *m_descriptions.emplace(m_descriptions.end(), view);
        description.self = std::prev(m_descriptions.end());
        m_byHash.Insert(nHash, &description);
        return description;
    }

    void EraseDescription(Description* pDescription)
    {
        m_byHash.Erase(pDescription->key.nHash, [pDescription](const Description* pEntry) { return pEntry == pDescription; });
        m_descriptions.erase(pDescription->self);
    }

    // The slot goes in after the last one whose number is lower, looked for from the chain's end.
    static void Insert(Chain& chain, Slot& slot, Link Slot::*link, unsigned long long Slot::*number)
    {
        Slot* pBefore = chain.pLast;
        while (pBefore && pBefore->*number > slot.*number)
            pBefore = (pBefore->*link).pPrevious;
        Slot* pAfter = pBefore ? (pBefore->*link).pNext : chain.pFirst;
        slot.*link = Link{pBefore, pAfter};
        (pBefore ? (pBefore->*link).pNext : chain.pFirst) = &slot;
        (pAfter ? (pAfter->*link).pPrevious : chain.pLast) = &slot;
        ++chain.nCount;
    }

    static void Remove(Chain& chain, Slot& slot, Link Slot::*link)
    {
        const Link links = slot.*link;
        (links.pPrevious ? (links.pPrevious->*link).pNext : chain.pFirst) = links.pNext;
        (links.pNext ? (links.pNext->*link).pPrevious : chain.pLast) = links.pPrevious;
        slot.*link = Link();
        --chain.nCount;
    }

    static bool IsChainInOrder(const Chain& chain, Link Slot::*link, unsigned long long Slot::*number)
    {
        size_t nCount = 0;
        for (const Slot* pSlot = chain.pFirst; pSlot; pSlot = (pSlot->*link).pNext, ++nCount)
        {
            const Slot* pNext = (pSlot->*link).pNext;
            if (pSlot->record.nRef != 0 || (pNext && (pNext->*link).pPrevious != pSlot) ||
                (pNext && pNext->*number <= pSlot->*number) || (!pNext && chain.pLast != pSlot))
                return false;
        }
        return nCount == chain.nCount;
    }

    void EnterIdle(Slot& slot)
    {
        Insert(slot.pDescription->idle, slot, &Slot::byDescription, &Slot::nSequence);
        Insert(m_idleByUse, slot, &Slot::byUse, &Slot::nUseStamp);
    }

    void LeaveIdle(Slot& slot)
    {
        Remove(slot.pDescription->idle, slot, &Slot::byDescription);
        Remove(m_idleByUse, slot, &Slot::byUse);
    }

    std::string ValidateSlot(typename Slots::const_iterator slot) const
    {
        const Record& record = slot->record;
        if (!record.Resource())
            return "a record has no wrapper";
        if (record.nRef != 0 && record.nRef != 1)
            return "a handed-out flag is neither 0 nor 1";
        const SlotRef* pIndexed = FindSlot(record.Resource());
        if (!pIndexed || *pIndexed != slot || slot->self != slot)
            return "a wrapper does not lead to its record";
        const ResourceKey::View key = record.Key(record.szName);
        if (!slot->pDescription || !slot->pDescription->key.Matches(key, key.Hash()))
            return "a record is not under its description";
        return std::string();
    }

    // The age pass stops at the first young record, so no record behind it may be older.
    std::string ValidateUseOrder(DWORD dwNow) const
    {
        DWORD dwPreviousAge = MAXDWORD;
        for (const Slot* pSlot = m_idleByUse.pFirst; pSlot; pSlot = pSlot->byUse.pNext)
        {
            const DWORD dwAge = dwNow - pSlot->record.nLastUseTime;
            if (dwAge > dwPreviousAge)
                return "the last-use order is not oldest first";
            dwPreviousAge = dwAge;
        }
        return std::string();
    }

    Slots m_slots;
    std::list<Description> m_descriptions;
    OpenHashIndex<Description*> m_byHash;
    Chain m_idleByUse;
    OpenHashIndex<SlotRef> m_byWrapper;
    // Sized with the list, so that collecting never allocates.
    std::vector<Position> m_agedScratch;
    unsigned long long m_nLastUseStamp = 0;
    ResourceWalk m_walk = WALK_ALL_BY_CREATION;
    Position m_walkNext{SlotRef()};
    size_t m_nWalkIndex = 0;
};
