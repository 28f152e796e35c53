// ResourceCacheList: the records of one kind of cached GL object made on one context, in the order the
// objects were made, with indexes beside that order: the idle records by description (hashed), by last
// use and by creation, and every record by wrapper, so that a request, a release and each eviction
// pass touch only the records they hand out, find or delete. The creation order of the cache as a whole
// is a sequence number the cache gives each record, so that passes can merge the lists of all contexts.
#pragma once

#include "Common/OpenGLHelpers/ResourceKey.h"
#include "Common/OpenGLHelpers/ResourceWalk.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Record must provide Key(name) (a ResourceKey::View; the list gives the record's own szName) and Resource() (its wrapper, of type
// Record::Wrapper), the nRef flag and nLastUseTime. A record is handed out (nRef 1) or idle (nRef 0);
// only HandOut and GiveBack change which, since the idle indexes follow it. Each record's index entries
// are made once, when it is appended (its description's entry with the first record of that
// description): while it is handed out it keeps them itself (as map nodes taken out of their maps), so
// neither a hand-out nor a give-back allocates, and neither can fail.
//
// The last-use order is the order of hand-outs: a record's place in it is fixed when it is handed
// out, not when it comes back, since its age runs from its last hand-out. On a clock that only goes
// forward that is also the order of nLastUseTime, oldest first, which Validate checks.
template <typename Record>
class ResourceCacheList
{
    struct Slot;
    using Slots = std::list<Slot>;
    using SlotRef = typename Slots::iterator;
    using ByNumber = std::map<unsigned long long, SlotRef>;
    // The records of one description, with its idle ones oldest-made first.
    struct Description
    {
        explicit Description(const ResourceKey::View& view) : key(view) {}
        ResourceKey key;
        ByNumber idle;
        int nRecords = 0;
    };
    using ByHash = std::unordered_multimap<size_t, Description>;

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
        const size_t nHash = view.Hash();
        const auto range = m_byHash.equal_range(nHash);
        for (auto entry = range.first; entry != range.second; ++entry)
            if (entry->second.key.Matches(view, nHash))
                return entry->second.idle.empty() ? end() : Position(entry->second.idle.begin()->second);
        return end();
    }

    // The record that owns the wrapper; end() for a wrapper the list does not hold. The wrapper is not
    // dereferenced, so any pointer a caller passes is safe to look up.
    Position FindByWrapper(const Wrapper* pWrapper)
    {
        const auto entry = m_byWrapper.find(pWrapper);
        return entry != m_byWrapper.end() ? Position(entry->second) : end();
    }
    bool Holds(const Wrapper* pWrapper) const { return m_byWrapper.count(pWrapper) != 0; }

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
        const SlotRef self = staged.begin();
        slot.keyNode = MakeNode(slot.nSequence, self);
        slot.useNode = MakeNode(slot.nUseStamp, self);
        slot.creationNode = MakeNode(slot.nSequence, self);
        Description& description = DescriptionOf(record.Key(record.szName));
        try
        {
            m_byWrapper.emplace(record.Resource(), self);
        }
        catch (const std::bad_alloc&)
        {
            if (description.nRecords == 0)
                EraseDescription(&description);
            throw;
        }
        // Nothing below allocates or throws; the spliced slot keeps its iterator.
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
        m_byWrapper.erase(slot.record.Resource());
        if (--slot.pDescription->nRecords == 0)
            EraseDescription(slot.pDescription);
        return Position(m_slots.erase(position.m_slot));
    }

    // The oldest- and the newest-made idle record, and the idle one made just after or just before an
    // idle record; end() for none.
    Position OldestMadeIdle() { return m_idleByCreation.empty() ? end() : Position(m_idleByCreation.begin()->second); }
    Position NewestMadeIdle()
    {
        return m_idleByCreation.empty() ? end() : Position(std::prev(m_idleByCreation.end())->second);
    }
    Position IdleMadeAfter(Position idle)
    {
        const auto entry = std::next(idle.m_slot->byCreation);
        return entry == m_idleByCreation.end() ? end() : Position(entry->second);
    }
    Position IdleMadeBefore(Position idle)
    {
        const auto entry = idle.m_slot->byCreation;
        return entry == m_idleByCreation.begin() ? end() : Position(std::prev(entry)->second);
    }
    // The idle record handed out longest ago; end() for none.
    Position LongestIdle() { return m_idleByUse.empty() ? end() : Position(m_idleByUse.begin()->second); }

    // The idle records from the one handed out longest ago on, as long as isAged holds, in creation
    // order; the walk stops at the first record for which it does not. The positions stay valid while
    // records are erased, up to the next call.
    template <typename IsAged>
    const std::vector<Position>& CollectAged(IsAged isAged)
    {
        m_agedScratch.clear();
        for (auto entry = m_idleByUse.begin(); entry != m_idleByUse.end() && isAged(entry->second->record); ++entry)
            m_agedScratch.push_back(Position(entry->second));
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
        if (m_byWrapper.size() != m_slots.size())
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
        for (const auto& entry : m_byHash)
        {
            nIdleByDescription += entry.second.idle.size();
            nRecordsByDescription += entry.second.nRecords;
            if (entry.first != entry.second.key.nHash || entry.second.nRecords <= 0)
                return "a description is hashed wrongly or has no record";
        }
        if (nRecordsByDescription != Count())
            return "the descriptions do not count every record exactly once";
        if (nIdleByDescription != nIdle || m_idleByUse.size() != nIdle || m_idleByCreation.size() != nIdle)
            return "an idle index does not hold exactly the idle records";
        return ValidateUseOrder(dwNow);
    }

private:
    struct Slot
    {
        Record record;
        unsigned long long nSequence = 0; // rises along the creation order
        unsigned long long nUseStamp = 0; // rises with every append and hand-out
        Description* pDescription = nullptr;
        // Entries in the idle indexes while idle; the nodes, kept out of them, while handed out.
        typename ByNumber::iterator byKey;
        typename ByNumber::iterator byUse;
        typename ByNumber::iterator byCreation;
        typename ByNumber::node_type keyNode;
        typename ByNumber::node_type useNode;
        typename ByNumber::node_type creationNode;
    };

    // A map node made for later insertion: the scratch map allocates it and hands it over.
    static typename ByNumber::node_type MakeNode(unsigned long long nKey, SlotRef slot)
    {
        ByNumber scratch;
        return scratch.extract(scratch.emplace(nKey, slot).first);
    }

    // The description's entry, made for its first record; throws std::bad_alloc with nothing changed.
    Description& DescriptionOf(const ResourceKey::View& view)
    {
        const size_t nHash = view.Hash();
        const auto range = m_byHash.equal_range(nHash);
        for (auto entry = range.first; entry != range.second; ++entry)
            if (entry->second.key.Matches(view, nHash))
                return entry->second;
        return m_byHash.emplace(nHash, Description(view))->second;
    }

    void EraseDescription(const Description* pDescription)
    {
        const auto range = m_byHash.equal_range(pDescription->key.nHash);
        for (auto entry = range.first; entry != range.second; ++entry)
            if (&entry->second == pDescription)
            {
                m_byHash.erase(entry);
                return;
            }
    }

    // Sequences and stamps are unique, so each insertion takes its node. The record given back is most
    // often the one handed out last, whose place in the last-use order is at its end.
    void EnterIdle(Slot& slot)
    {
        slot.useNode.key() = slot.nUseStamp;
        slot.byKey = slot.pDescription->idle.insert(std::move(slot.keyNode)).position;
        slot.byUse = m_idleByUse.insert(m_idleByUse.end(), std::move(slot.useNode));
        slot.byCreation = m_idleByCreation.insert(std::move(slot.creationNode)).position;
    }

    void LeaveIdle(Slot& slot)
    {
        slot.keyNode = slot.pDescription->idle.extract(slot.byKey);
        slot.useNode = m_idleByUse.extract(slot.byUse);
        slot.creationNode = m_idleByCreation.extract(slot.byCreation);
    }

    std::string ValidateSlot(typename Slots::const_iterator slot) const
    {
        const Record& record = slot->record;
        if (!record.Resource())
            return "a record has no wrapper";
        if (record.nRef != 0 && record.nRef != 1)
            return "a handed-out flag is neither 0 nor 1";
        const auto byWrapper = m_byWrapper.find(record.Resource());
        if (byWrapper == m_byWrapper.end() || byWrapper->second != slot)
            return "a wrapper does not lead to its record";
        const ResourceKey::View key = record.Key(record.szName);
        if (!slot->pDescription || !slot->pDescription->key.Matches(key, key.Hash()))
            return "a record is not under its description";
        if (record.nRef != 0)
            return slot->keyNode && slot->useNode && slot->creationNode ? std::string()
                                                                         : "a handed-out record lost an index node";
        if (slot->keyNode || slot->useNode || slot->creationNode)
            return "an idle record is missing from an idle index";
        if (slot->byKey->second != slot || slot->byKey->first != slot->nSequence)
            return "an idle record is not under its description";
        if (slot->byUse->second != slot || slot->byUse->first != slot->nUseStamp)
            return "an idle record is not at its last use";
        if (slot->byCreation->second != slot || slot->byCreation->first != slot->nSequence)
            return "an idle record is not at its creation";
        return std::string();
    }

    // The age pass stops at the first young record, so no record behind it may be older.
    std::string ValidateUseOrder(DWORD dwNow) const
    {
        DWORD dwPreviousAge = MAXDWORD;
        for (const auto& entry : m_idleByUse)
        {
            const DWORD dwAge = dwNow - entry.second->record.nLastUseTime;
            if (dwAge > dwPreviousAge)
                return "the last-use order is not oldest first";
            dwPreviousAge = dwAge;
        }
        return std::string();
    }

    Slots m_slots;
    ByHash m_byHash;
    ByNumber m_idleByUse;
    ByNumber m_idleByCreation;
    std::unordered_map<const Wrapper*, SlotRef> m_byWrapper;
    // Sized with the list, so that collecting never allocates.
    std::vector<Position> m_agedScratch;
    unsigned long long m_nLastUseStamp = 0;
    ResourceWalk m_walk = WALK_ALL_BY_CREATION;
    Position m_walkNext{SlotRef()};
    size_t m_nWalkIndex = 0;
};
