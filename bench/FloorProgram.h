// FloorProgram: what a hit must do at the least, with no cache behind it: the cache benchmark's
// reference. A request reads the current context, enters the context's own lock, finds the idle entry
// of the description in a hash table and marks it handed out; the give-back enters the lock again and
// marks it idle. One object serves one context and the thread that has it current.
#pragma once

#include "CacheWorkload.h"
#include "platform/CriticalSection.h"

#include <windows.h>

#include <cstddef>
#include <unordered_map>

class FloorProgram
{
public:
    // For the context current on the calling thread, with nOthers idle entries that no measured
    // request can reuse.
    explicit FloorProgram(int nOthers);

    FloorProgram(const FloorProgram&) = delete;
    FloorProgram& operator=(const FloorProgram&) = delete;

    // A request of the object and its give-back; false when no idle entry was there (the first
    // request makes it, as the cache's does) or the context is not current.
    bool Hit(const CacheWorkload::Object& object);

private:
    // A small description, as a per-context index would key its idle objects: the name by its hash.
    struct Description
    {
        int nWidth;
        int nHeight;
        int nBytes;
        UINT uNameHash;

        bool operator==(const Description& other) const;
    };

    struct DescriptionHash
    {
        size_t operator()(const Description& description) const;
    };

    // On cache lines of its own: the tables of all threads come from one heap, and an entry written at
    // every hit beside another thread's makes both wait for the line (4 threads got 2.6 times the hits
    // of one instead of 4).
    struct alignas(64) Entry
    {
        bool bIdle = false;
    };

    static Description Describe(const CacheWorkload::Object& object);
    Entry& Take(const Description& description, bool& bReused);
    void Give(Entry& entry);

    HGLRC m_hContext;
    CriticalSection m_lock;
    std::unordered_map<Description, Entry, DescriptionHash> m_idle;
};
