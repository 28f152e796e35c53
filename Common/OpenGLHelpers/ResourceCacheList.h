// ResourceCacheList: the records of one kind of cached GL object in the order the objects were made,
// with an index by description and one by wrapper beside the list, so that a request finds its first
// fit and a release finds its record without walking the list.
#pragma once

#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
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

// Record must provide Key() and Resource() (its wrapper, of type Record::Wrapper) and the nRef flag.
// Every record is indexed, handed out or idle: a release or a reuse only flips nRef, so neither can
// fail, and a lookup skips the few handed-out records of its description on the way to the oldest
// idle one. Positions are indices into the creation order; erasing shifts the later records down.
template <typename Record>
class ResourceCacheList
{
public:
    using Wrapper = typename Record::Wrapper;

    int Count() const { return static_cast<int>(m_slots.size()); }
    Record& At(int nIndex) { return m_slots[static_cast<size_t>(nIndex)].record; }
    const Record& At(int nIndex) const { return m_slots[static_cast<size_t>(nIndex)].record; }

    // The oldest idle record of the description; -1 when there is none.
    int FindIdle(const ResourceKey& key) const
    {
        for (auto entry = m_byKey.lower_bound(Indexed(key, 0)); entry != m_byKey.end() && !(key < entry->first);
             ++entry)
        {
            const int nIndex = PositionOf(entry->second);
            if (At(nIndex).nRef == 0)
                return nIndex;
        }
        return -1;
    }

    // The record that owns the wrapper; -1 for a wrapper the list does not hold. The wrapper is not
    // dereferenced, so any pointer a caller passes is safe to look up.
    int FindByWrapper(const Wrapper* pWrapper) const
    {
        const auto entry = m_byWrapper.find(pWrapper);
        return entry != m_byWrapper.end() ? PositionOf(entry->second) : -1;
    }

    // Appends at the end of the creation order; throws std::bad_alloc with the list unchanged.
    void Append(const Record& record)
    {
        const unsigned long long nSequence = ++m_nLastSequence;
        m_slots.push_back(Slot{nSequence, record});
        try
        {
            const auto byKey = m_byKey.insert(Indexed(record.Key(), nSequence)).first;
            try
            {
                m_byWrapper.emplace(record.Resource(), nSequence);
            }
            catch (...)
            {
                m_byKey.erase(byKey);
                throw;
            }
        }
        catch (...)
        {
            m_slots.pop_back();
            throw;
        }
    }

    // The record's wrapper may already be deleted: its address only serves as a key here.
    void Erase(int nIndex)
    {
        const Slot& slot = m_slots[static_cast<size_t>(nIndex)];
        m_byKey.erase(Indexed(slot.record.Key(), slot.nSequence));
        m_byWrapper.erase(slot.record.Resource());
        m_slots.erase(m_slots.begin() + nIndex);
    }

    long long SumOfSizes() const
    {
        long long nSum = 0;
        for (const Slot& slot : m_slots)
            nSum += slot.record.nSize;
        return nSum;
    }

    // Empty when the list and its indexes agree; otherwise what is wrong.
    std::string Validate() const
    {
        if (m_byKey.size() != m_slots.size() || m_byWrapper.size() != m_slots.size())
            return "an index does not hold every record exactly once";
        for (size_t i = 0; i < m_slots.size(); ++i)
        {
            const Slot& slot = m_slots[i];
            if (i > 0 && m_slots[i - 1].nSequence >= slot.nSequence)
                return "records are out of creation order";
            if (!slot.record.Resource())
                return "a record has no wrapper";
            if (slot.record.nRef != 0 && slot.record.nRef != 1)
                return "a handed-out flag is neither 0 nor 1";
            if (!m_byKey.count(Indexed(slot.record.Key(), slot.nSequence)))
                return "a record is missing from the description index";
            const auto byWrapper = m_byWrapper.find(slot.record.Resource());
            if (byWrapper == m_byWrapper.end() || byWrapper->second != slot.nSequence)
                return "a wrapper does not lead to its record";
        }
        return std::string();
    }

private:
    struct Slot
    {
        unsigned long long nSequence;
        Record record;
    };
    using Indexed = std::pair<ResourceKey, unsigned long long>;

    // Sequence numbers rise along the list, so a binary search finds a record's position.
    int PositionOf(unsigned long long nSequence) const
    {
        size_t nLow = 0;
        size_t nHigh = m_slots.size();
        while (nLow < nHigh)
        {
            const size_t nMiddle = nLow + (nHigh - nLow) / 2;
            if (m_slots[nMiddle].nSequence < nSequence)
                nLow = nMiddle + 1;
            else
                nHigh = nMiddle;
        }
        return static_cast<int>(nLow);
    }

    std::vector<Slot> m_slots;
    std::set<Indexed> m_byKey;
    std::map<const Wrapper*, unsigned long long> m_byWrapper;
    unsigned long long m_nLastSequence = 0;
};
