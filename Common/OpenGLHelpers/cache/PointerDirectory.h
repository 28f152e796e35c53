// PointerDirectory: finds the value filed under a pointer without taking a lock, for threads that
// must not wait on each other. One writer at a time (its owner's lock serialises them) files and takes
// out entries; readers look them up at any moment. A reader's answer is a hint, to be confirmed under
// the value's own lock: a reader may find the value of an entry taken out a moment ago (and, should it
// stall through two sweeps, miss an entry or find another's value), so the values must outlive the
// directory (their owner keeps them for reuse, never frees them) and say under their lock whom they
// belong to now. A table the directory outgrows, or sweeps clean of the places of entries taken out,
// is kept until the directory goes, since a reader may still be looking into it; the tables together
// are at most four times the last, and the last at most four times the most entries filed at once,
// however many came and went.
#pragma once

#include "Common/OpenGLHelpers/cache/HashRecipe.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <new>
#include <vector>

template <typename Value>
class PointerDirectory
{
public:
    PointerDirectory() = default;
    PointerDirectory(const PointerDirectory&) = delete;
    PointerDirectory& operator=(const PointerDirectory&) = delete;

    // Null for a pointer not filed (see above for what a reader may see while the writer works).
    Value* Find(const void* pKey) const noexcept
    {
        const Table* pTable = m_pTable.load(std::memory_order_acquire);
        if (!pTable || !pKey)
            return nullptr;
        // At most once round the table: a sweep that lost its memory leaves marked places unswept.
        for (size_t i = SlotOf(pKey, pTable->nMask), nLeft = pTable->nMask + 1; nLeft != 0;
             i = (i + 1) & pTable->nMask, --nLeft)
        {
            const void* pFiled = pTable->pEntries[i].pKey.load(std::memory_order_acquire);
            if (pFiled == pKey)
                return pTable->pEntries[i].pValue.load(std::memory_order_acquire);
            if (!pFiled)
                return nullptr;
        }
        return nullptr;
    }

    // Takes the pointer's entry out; nothing for a pointer not filed. Its place is left marked, so that
    // readers go on past it to the entries filed after it, and is taken by the next entry filed there;
    // once marked places would make a look-up long, the entries are swept into a clean table.
    void Erase(const void* pKey) noexcept
    {
        Table* pTable = m_pTable.load(std::memory_order_relaxed);
        Entry* pEntry = pTable ? EntryOf(*pTable, pKey) : nullptr;
        if (!pEntry)
            return;
        pEntry->pKey.store(Erased(), std::memory_order_release);
        --pTable->nUsed;
        ++pTable->nErased;
        if (4 * (pTable->nUsed + pTable->nErased) > 3 * (pTable->nMask + 1))
            Sweep(*pTable);
    }

    // The places of the table in use now and of every table it outgrew.
    size_t Places() const noexcept
    {
        size_t nPlaces = 0;
        for (const std::unique_ptr<Table>& pTable : m_tables)
            nPlaces += pTable->nMask + 1;
        return nPlaces;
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
        if (entry.pKey.load(std::memory_order_relaxed) == Erased())
            --pTable->nErased;
        // The value before the key: a reader that sees the key sees its value.
        entry.pValue.store(pValue, std::memory_order_relaxed);
        entry.pKey.store(pKey, std::memory_order_release);
        ++pTable->nUsed;
        if (4 * (pTable->nUsed + pTable->nErased) > 3 * (pTable->nMask + 1))
            Sweep(*pTable);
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
        size_t nErased = 0;
        std::unique_ptr<Entry[]> pEntries;
    };
    static constexpr size_t kFirstSize = 64;

    // The mark of a place whose entry was taken out; no pointer a caller files is ever this one.
    static const void* Erased()
    {
        static const char kErased = 0;
        return &kErased;
    }

    static size_t SlotOf(const void* pKey, size_t nMask)
    {
        return HashRecipe::SlotOf(HashRecipe::OfPointer(pKey), nMask);
    }

    static Entry* EntryOf(Table& table, const void* pKey)
    {
        for (size_t i = SlotOf(pKey, table.nMask), nLeft = table.nMask + 1; nLeft != 0; i = (i + 1) & table.nMask, --nLeft)
        {
            const void* pFiled = table.pEntries[i].pKey.load(std::memory_order_relaxed);
            if (pFiled == pKey)
                return &table.pEntries[i];
            if (!pFiled)
                return nullptr;
        }
        return nullptr;
    }

    // The first place from the key's own that is empty or marked; the writer has checked that the key
    // is not filed further on.
    static Entry* FreeEntryOf(Table& table, const void* pKey)
    {
        size_t i = SlotOf(pKey, table.nMask);
        for (const void* pFiled; (pFiled = table.pEntries[i].pKey.load(std::memory_order_relaxed)) && pFiled != Erased();)
            i = (i + 1) & table.nMask;
        return &table.pEntries[i];
    }

    // Files the entries afresh in a second table of the same size, then publishes it, so that a reader
    // in the first still finds every entry there; the first is the second of the next sweep. Without
    // memory for a second table the marks stay: the table is still right, only slower to search.
    void Sweep(Table& table) noexcept
    {
        if (!m_pSpare)
        {
            try
            {
                m_tables.reserve(m_tables.size() + 1);
                m_tables.push_back(std::unique_ptr<Table>(new Table(table.nMask + 1)));
            }
            catch (const std::bad_alloc&)
            {
                return;
            }
            m_pSpare = m_tables.back().get();
        }
        Table& fresh = *m_pSpare;
        for (size_t i = 0; i <= fresh.nMask; ++i)
            fresh.pEntries[i].pKey.store(nullptr, std::memory_order_relaxed);
        fresh.nUsed = 0;
        fresh.nErased = 0;
        CopyEntries(table, fresh);
        m_pTable.store(&fresh, std::memory_order_release);
        m_pSpare = &table;
    }

    static void CopyEntries(const Table& from, Table& to)
    {
        for (size_t i = 0; i <= from.nMask; ++i)
            if (const void* pKey = from.pEntries[i].pKey.load(std::memory_order_relaxed); pKey && pKey != Erased())
            {
                Entry& entry = *FreeEntryOf(to, pKey);
                entry.pValue.store(from.pEntries[i].pValue.load(std::memory_order_relaxed), std::memory_order_relaxed);
                entry.pKey.store(pKey, std::memory_order_relaxed);
                ++to.nUsed;
            }
    }

    // The new table is filled before it is published, so a reader finds every entry in either.
    Table* Grow(Table* pOld)
    {
        m_tables.reserve(m_tables.size() + 1);
        std::unique_ptr<Table> pNew(new Table(pOld ? 2 * (pOld->nMask + 1) : kFirstSize));
        if (pOld)
            CopyEntries(*pOld, *pNew);
        Table* pPublished = pNew.get();
        m_tables.push_back(std::move(pNew));
        m_pTable.store(pPublished, std::memory_order_release);
        // A sweep's second table has the size of the table it sweeps.
        m_pSpare = nullptr;
        return pPublished;
    }

    std::atomic<Table*> m_pTable{nullptr};
    std::vector<std::unique_ptr<Table>> m_tables;
    // The table the next sweep files into: the one the last sweep left, of the present table's size.
    Table* m_pSpare = nullptr;
};
