// PointerDirectory: finds the value filed under a pointer without taking a lock, for threads that
// must not wait on each other. One writer at a time (its owner's lock serialises them) files entries;
// readers look them up at any moment. Nothing is ever taken out: an entry stays until the directory
// goes, and is filed anew when its pointer comes back, so the values must outlive the directory and
// its keys should be pointers that come back (handles), not every address a heap hands out. A table
// the directory outgrows is kept until the directory goes, since a reader may still be looking into
// it; the tables together are at most twice the last.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

template <typename Value>
class PointerDirectory
{
public:
    PointerDirectory() = default;
    PointerDirectory(const PointerDirectory&) = delete;
    PointerDirectory& operator=(const PointerDirectory&) = delete;

    // Null for a pointer never filed.
    Value* Find(const void* pKey) const noexcept
    {
        const Table* pTable = m_pTable.load(std::memory_order_acquire);
        if (!pTable || !pKey)
            return nullptr;
        for (size_t i = SlotOf(pKey, pTable->nMask);; i = (i + 1) & pTable->nMask)
        {
            const void* pFiled = pTable->pEntries[i].pKey.load(std::memory_order_acquire);
            if (pFiled == pKey)
                return pTable->pEntries[i].pValue.load(std::memory_order_acquire);
            if (!pFiled)
                return nullptr;
        }
    }

    // Files the value under the pointer, over any value filed before; throws std::bad_alloc with
    // nothing changed.
    void File(const void* pKey, Value* pValue)
    {
        Table* pTable = m_pTable.load(std::memory_order_relaxed);
        if (Entry* pEntry = pTable ? EntryOf(*pTable, pKey) : nullptr)
        {
            pEntry->pValue.store(pValue, std::memory_order_release);
            return;
        }
        if (!pTable || 2 * (pTable->nUsed + 1) > pTable->nMask + 1)
            pTable = Grow(pTable);
        Entry& entry = *FreeEntryOf(*pTable, pKey);
        // The value before the key: a reader that sees the key sees its value.
        entry.pValue.store(pValue, std::memory_order_relaxed);
        entry.pKey.store(pKey, std::memory_order_release);
        ++pTable->nUsed;
    }

private:
    struct Entry
    {
        std::atomic<const void*> pKey{nullptr};
        std::atomic<Value*> pValue{nullptr};
    };
    struct Table
    {
        explicit Table(size_t nSize) : nMask(nSize - 1), pEntries(new Entry[nSize]) {}
        size_t nMask;
        size_t nUsed = 0;
        std::unique_ptr<Entry[]> pEntries;
    };
    static constexpr size_t kFirstSize = 64;

    // Heap blocks are 8-byte aligned: the low bits carry nothing.
    static size_t SlotOf(const void* pKey, size_t nMask)
    {
        return ((reinterpret_cast<UINT_PTR>(pKey) >> 3) * 2654435761u) & nMask;
    }

    static Entry* EntryOf(Table& table, const void* pKey)
    {
        for (size_t i = SlotOf(pKey, table.nMask);; i = (i + 1) & table.nMask)
        {
            const void* pFiled = table.pEntries[i].pKey.load(std::memory_order_relaxed);
            if (pFiled == pKey)
                return &table.pEntries[i];
            if (!pFiled)
                return nullptr;
        }
    }

    static Entry* FreeEntryOf(Table& table, const void* pKey)
    {
        size_t i = SlotOf(pKey, table.nMask);
        while (table.pEntries[i].pKey.load(std::memory_order_relaxed))
            i = (i + 1) & table.nMask;
        return &table.pEntries[i];
    }

    // The new table is filled before it is published, so a reader finds every entry in either.
    Table* Grow(Table* pOld)
    {
        m_tables.reserve(m_tables.size() + 1);
        std::unique_ptr<Table> pNew(new Table(pOld ? 2 * (pOld->nMask + 1) : kFirstSize));
        for (size_t i = 0; pOld && i <= pOld->nMask; ++i)
            if (const void* pKey = pOld->pEntries[i].pKey.load(std::memory_order_relaxed))
            {
                Entry& entry = *FreeEntryOf(*pNew, pKey);
                entry.pValue.store(pOld->pEntries[i].pValue.load(std::memory_order_relaxed), std::memory_order_relaxed);
                entry.pKey.store(pKey, std::memory_order_relaxed);
                ++pNew->nUsed;
            }
        Table* pPublished = pNew.get();
        m_tables.push_back(std::move(pNew));
        m_pTable.store(pPublished, std::memory_order_release);
        return pPublished;
    }

    std::atomic<Table*> m_pTable{nullptr};
    std::vector<std::unique_ptr<Table>> m_tables;
};
