// ResourceCacheList: the records of one kind of cached GL object in the order the objects were made,
// with indexes beside that order: the idle records by description, by last use and by creation, and
// every record by wrapper, so that a request, a release and each eviction pass touch only the records
// they hand out, find or delete.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// What a request must match to reuse an idle object: the making context, up to four numbers of the
// kind's description and, for the kinds reused by content, the content name ("" for the others).
struct ResourceKey
{
    static constexpr size_t kMaxNameLength = 32;

    ResourceKey(HGLRC hContext, int nFirst, int nSecond, int nThird, int nFourth, const char* pszName)
        : hRC(hContext), anValues{nFirst, nSecond, nThird, nFourth}, szName()
    {
        CopyName(szName, pszName);
    }

    // At most kMaxNameLength characters, always terminated; null copies as "".
    static void CopyName(char (&szTarget)[kMaxNameLength + 1], const char* pszName)
    {
        const size_t nLength = pszName ? strnlen(pszName, kMaxNameLength) : 0;
        std::memcpy(szTarget, pszName ? pszName : "", nLength);
        szTarget[nLength] = '\0';
    }

    bool operator<(const ResourceKey& other) const
    {
        if (hRC != other.hRC)
            return reinterpret_cast<UINT_PTR>(hRC) < reinterpret_cast<UINT_PTR>(other.hRC);
        for (size_t i = 0; i < sizeof anValues / sizeof anValues[0]; ++i)
            if (anValues[i] != other.anValues[i])
                return anValues[i] < other.anValues[i];
        return std::strcmp(szName, other.szName) < 0;
    }

    HGLRC hRC;
    int anValues[4];
    char szName[kMaxNameLength + 1];
};

// Record must provide Key() and Resource() (its wrapper, of type Record::Wrapper), the nRef flag and
// nLastUseTime. A record is handed out (nRef 1) or idle (nRef 0); only HandOut and GiveBack change
// which, since the idle indexes follow it. Each record's index entries are made once, when it is
// appended: while it is handed out it keeps them itself (as map nodes taken out of their maps), so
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
    using ByKey = std::map<std::pair<ResourceKey, unsigned long long>, SlotRef>;
    using ByNumber = std::map<unsigned long long, SlotRef>;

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

    int Count() const { return static_cast<int>(m_slots.size()); }
    Position begin() { return Position(m_slots.begin()); }
    Position end() { return Position(m_slots.end()); }
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const Slot& slot : m_slots)
            visit(slot.record);
    }

    // The oldest-made idle record of the description; end() when there is none.
    Position FindIdle(const ResourceKey& key)
    {
        const auto entry = m_idleByKey.lower_bound(std::make_pair(key, 0ull));
        return entry != m_idleByKey.end() && !(key < entry->first.first) ? Position(entry->second) : end();
    }

    // The record that owns the wrapper; end() for a wrapper the list does not hold. The wrapper is not
    // dereferenced, so any pointer a caller passes is safe to look up.
    Position FindByWrapper(const Wrapper* pWrapper)
    {
        const auto entry = m_byWrapper.find(pWrapper);
        return entry != m_byWrapper.end() ? Position(entry->second) : end();
    }
    bool Holds(const Wrapper* pWrapper) const { return m_byWrapper.count(pWrapper) != 0; }

    // Appends at the end of the creation order; throws std::bad_alloc with the list unchanged.
    void Append(const Record& record)
    {
        if (m_agedScratch.capacity() <= m_slots.size())
            m_agedScratch.reserve(2 * m_slots.size() + 1);
        Slots staged;
        Slot& slot = *staged.emplace(staged.end());
        slot.record = record;
        slot.nSequence = ++m_nLastSequence;
        slot.nUseStamp = ++m_nLastUseStamp;
        const SlotRef self = staged.begin();
        slot.keyNode = MakeNode(std::make_pair(record.Key(), slot.nSequence), self);
        slot.useNode = MakeNode(slot.nUseStamp, self);
        slot.creationNode = MakeNode(slot.nSequence, self);
        m_byWrapper.emplace(record.Resource(), self);
        // Nothing below allocates or throws; the spliced slot keeps its iterator.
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
        if (m_idleByKey.size() != nIdle || m_idleByUse.size() != nIdle || m_idleByCreation.size() != nIdle)
            return "an idle index does not hold exactly the idle records";
        return ValidateUseOrder(dwNow);
    }

private:
    struct Slot
    {
        Record record;
        unsigned long long nSequence = 0; // rises along the creation order
        unsigned long long nUseStamp = 0; // rises with every append and hand-out
        // Entries in the idle indexes while idle; the nodes, kept out of them, while handed out.
        typename ByKey::iterator byKey;
        typename ByNumber::iterator byUse;
        typename ByNumber::iterator byCreation;
        typename ByKey::node_type keyNode;
        typename ByNumber::node_type useNode;
        typename ByNumber::node_type creationNode;
    };

    // A map node made for later insertion: the scratch map allocates it and hands it over.
    template <typename Key>
    static typename std::map<Key, SlotRef>::node_type MakeNode(const Key& key, SlotRef slot)
    {
        std::map<Key, SlotRef> scratch;
        return scratch.extract(scratch.emplace(key, slot).first);
    }

    // Sequences and stamps are unique, so each insertion takes its node. The record given back is most
    // often the one handed out last, whose place in the last-use order is at its end.
    void EnterIdle(Slot& slot)
    {
        slot.useNode.key() = slot.nUseStamp;
        slot.byKey = m_idleByKey.insert(std::move(slot.keyNode)).position;
        slot.byUse = m_idleByUse.insert(m_idleByUse.end(), std::move(slot.useNode));
        slot.byCreation = m_idleByCreation.insert(std::move(slot.creationNode)).position;
    }

    void LeaveIdle(Slot& slot)
    {
        slot.keyNode = m_idleByKey.extract(slot.byKey);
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
        if (record.nRef != 0)
            return slot->keyNode && slot->useNode && slot->creationNode ? std::string()
                                                                         : "a handed-out record lost an index node";
        if (slot->keyNode || slot->useNode || slot->creationNode)
            return "an idle record is missing from an idle index";
        if (slot->byKey->second != slot || slot->byKey->first.second != slot->nSequence ||
            record.Key() < slot->byKey->first.first || slot->byKey->first.first < record.Key())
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
    ByKey m_idleByKey;
    ByNumber m_idleByUse;
    ByNumber m_idleByCreation;
    std::unordered_map<const Wrapper*, SlotRef> m_byWrapper;
    // Sized with the list, so that collecting never allocates.
    std::vector<Position> m_agedScratch;
    unsigned long long m_nLastSequence = 0;
    unsigned long long m_nLastUseStamp = 0;
};
