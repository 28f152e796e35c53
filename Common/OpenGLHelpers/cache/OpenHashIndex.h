// OpenHashIndex: values found by a hash of theirs, in open addressing with linear probing over a
// table whose size is a power of two, so that a look-up costs a mask and a few comparisons rather than
// a division and a walk over list nodes. Values may share a hash: a look-up takes a predicate. Room is
// made ahead (ReserveOneMore), so that the insertion after it neither allocates nor throws.
#pragma once

#include "Common/OpenGLHelpers/cache/HashRecipe.h"

#include <windows.h>

#include <cstddef>
#include <utility>
#include <vector>

template <typename Value>
class OpenHashIndex
{
public:
    size_t Count() const { return m_nCount; }

    // Room for one value more at a load of at most one half; throws std::bad_alloc with nothing
    // changed.
    void ReserveOneMore()
    {
        if (2 * (m_nCount + 1) <= m_entries.size())
            return;
        std::vector<Entry> grown(m_entries.empty() ? kFirstSize : 2 * m_entries.size());
        std::swap(grown, m_entries);
        for (Entry& entry : grown)
            if (entry.bUsed)
                Place(entry.nHash, std::move(entry.value));
    }

    // After ReserveOneMore.
    void Insert(size_t nHash, Value value) noexcept
    {
        Place(nHash, std::move(value));
        ++m_nCount;
    }

    // The first value of the hash for which match(value) holds; null for none.
    template <typename Match>
    const Value* Find(size_t nHash, Match match) const
    {
        const size_t nIndex = IndexOf(nHash, match);
        return nIndex != kNone ? &m_entries[nIndex].value : nullptr;
    }

    // Takes the first value of the hash for which match(value) holds out; false for none. Entries
    // after it in its run move back, so that no look-up meets a gap before its value.
    template <typename Match>
    bool Erase(size_t nHash, Match match) noexcept
    {
        size_t nHole = IndexOf(nHash, match);
        if (nHole == kNone)
            return false;
        const size_t nMask = m_entries.size() - 1;
        for (size_t i = (nHole + 1) & nMask; m_entries[i].bUsed; i = (i + 1) & nMask)
        {
            const size_t nHome = HashRecipe::SlotOf(m_entries[i].nHash, nMask);
            // The entry may fill the hole when its home is not within (hole, i].
            if (((i - nHome) & nMask) >= ((i - nHole) & nMask))
            {
                m_entries[nHole] = std::move(m_entries[i]);
                nHole = i;
            }
        }
        m_entries[nHole] = Entry();
        --m_nCount;
        return true;
    }

    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const Entry& entry : m_entries)
            if (entry.bUsed)
                visit(entry.nHash, entry.value);
    }

private:
    struct Entry
    {
        size_t nHash = 0;
        Value value = Value();
        bool bUsed = false;
    };
    static constexpr size_t kFirstSize = 16;
    static constexpr size_t kNone = ~size_t(0);

    template <typename Match>
    size_t IndexOf(size_t nHash, Match& match) const
    {
        if (m_entries.empty())
            return kNone;
        const size_t nMask = m_entries.size() - 1;
        for (size_t i = HashRecipe::SlotOf(nHash, nMask); m_entries[i].bUsed; i = (i + 1) & nMask)
            if (m_entries[i].nHash == nHash && match(m_entries[i].value))
                return i;
        return kNone;
    }

    void Place(size_t nHash, Value value) noexcept
    {
        const size_t nMask = m_entries.size() - 1;
        size_t i = HashRecipe::SlotOf(nHash, nMask);
        while (m_entries[i].bUsed)
            i = (i + 1) & nMask;
        m_entries[i].nHash = nHash;
        m_entries[i].value = std::move(value);
        m_entries[i].bUsed = true;
    }

    std::vector<Entry> m_entries;
    size_t m_nCount = 0;
};
