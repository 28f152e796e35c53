// TraceRecorder: the library's timeline while the DynamicTrace switch is on, each log scope a slice of
// its thread and each of the cache's hits, misses and evictions a count, kept in buffers of each
// thread's own and written once, as the JSON trace that Perfetto and chrome://tracing open.
#pragma once

#include "log/DynamicLog.h"
#include "platform/ThreadSlot.h"

#include <windows.h>

#include <atomic>

class TraceRecorder
{
public:
    enum Counter : BYTE
    {
        CACHE_HITS,
        CACHE_MISSES,
        CACHE_EVICTIONS,
        COUNTER_COUNT,
    };

    // A slice, or a count (no name). A thread's events lie in its buffers in the order they began, so a
    // slice comes before the slices it holds, even where the clock gives them the same start.
    struct Event
    {
        const char* pszName = nullptr;
        LONGLONG nStart = 0;
        LONGLONG nEnd = 0;
        Counter counter = COUNTER_COUNT;
        // Written last, so that a reader sees a whole event or none: a slice whose thread was stopped
        // in it, or jumped over its end, is left out.
        std::atomic<bool> bDone{false};
    };

    static constexpr UINT kChunkEvents = 1024;
    static constexpr UINT kDefaultChunks = 256;

    // Room for nMaxChunks buffers of kChunkEvents events, which threads take one at a time as they
    // fill theirs; an event beyond it is dropped and counted.
    explicit TraceRecorder(UINT nMaxChunks = kDefaultChunks);
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // A slice of the calling thread from now; null when there is no room. The name must outlive the
    // recorder (the library's scope names are literals).
    Event* BeginSlice(const char* pszName);
    static void EndSlice(Event* pSlice);
    void Count(Counter counter);

    // The trace as a JSON object: the slices that ended, each count as the running total of its kind,
    // and the events dropped in its metadata. Reads every thread's buffers without a lock, so only
    // while no thread records: as the library unloads, or in a test once its threads are done.
    bool Write(const wchar_t* pszPath) const;

private:
    struct Chunk;
    class JsonWriter;

    Event* Append(const char* pszName, Counter counter);
    Chunk* ChunkWithRoom();
    Chunk* NewChunk();
    void AddThread(Chunk* pFirst);
    void CountDrop(Chunk* pFull);
    template <typename Visit>
    void ForEachChunk(Visit visit) const;
    template <typename Visit>
    void ForEachDoneEvent(Visit visit) const;
    ULONGLONG Dropped() const;
    void WriteSlices(JsonWriter& writer) const;
    void WriteCounts(JsonWriter& writer) const;

    ThreadSlot m_currentChunk;
    // Each thread's first buffer, the thread that began last first; a thread's next buffers follow
    // from its first.
    std::atomic<Chunk*> m_pThreads{nullptr};
    std::atomic<UINT> m_nChunks{0};
    // Events of threads that found no room for a first buffer.
    std::atomic<ULONG> m_nUnbufferedDrops{0};
    const UINT m_nMaxChunks;
    LARGE_INTEGER m_origin;
    LARGE_INTEGER m_frequency;
};

// The library's recorder, defined with the other singletons before them all, so that it outlives
// every scope.
extern TraceRecorder g_traceRecorder;

// The manager's counts: while the switch is off, one test of it.
inline void TraceCacheCount(TraceRecorder::Counter counter)
{
    if (g_bDynamicTrace)
        g_traceRecorder.Count(counter);
}
