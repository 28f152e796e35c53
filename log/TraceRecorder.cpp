// The trace's buffers, taken per thread without a lock, and its JSON file.
#include "log/TraceRecorder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace
{
const char* const kCounterNames[] = {"cache hits", "cache misses", "cache evictions"};
static_assert(std::size(kCounterNames) == TraceRecorder::COUNTER_COUNT, "a name for each count");

struct CountAt
{
    LONGLONG nTime;
    TraceRecorder::Counter counter;
};
} // namespace

// One buffer of one thread. Only its thread writes it; nUsed is stored after the event it adds is.
struct TraceRecorder::Chunk
{
    DWORD dwThreadId = GetCurrentThreadId();
    std::atomic<UINT> nUsed{0};
    std::atomic<ULONG> nDropped{0};
    std::atomic<Chunk*> pNext{nullptr};
    // In a thread's first buffer: the first buffer of the thread listed after it.
    Chunk* pNextThread = nullptr;
    Event aEvents[kChunkEvents];
};

// The file's events, separated by commas, with times in microseconds since the recorder began.
// Microseconds are printed to the nanosecond and rounded down, start and end alike, so a slice that
// lies within another on the clock lies within it in the file too.
class TraceRecorder::JsonWriter
{
public:
    JsonWriter(FILE* pFile, LARGE_INTEGER origin, LARGE_INTEGER frequency)
        : m_pFile(pFile), m_nOrigin(origin.QuadPart), m_nFrequency(frequency.QuadPart)
    {
    }

    void BeginEvent(const char* pszName, const char* pszPhase)
    {
        std::fputs(m_bFirst ? "\n{\"name\":" : ",\n{\"name\":", m_pFile);
        m_bFirst = false;
        String(pszName);
        std::fprintf(m_pFile, ",\"ph\":\"%s\",\"pid\":%lu", pszPhase, GetCurrentProcessId());
    }

    void Slice(const char* pszName, DWORD dwThreadId, LONGLONG nStart, LONGLONG nEnd)
    {
        BeginEvent(pszName, "X");
        const ULONGLONG nStartNs = Nanoseconds(nStart);
        std::fprintf(m_pFile, ",\"tid\":%lu,\"ts\":", dwThreadId);
        Microseconds(nStartNs);
        std::fputs(",\"dur\":", m_pFile);
        Microseconds(Nanoseconds(nEnd) - nStartNs);
        std::fputs("}", m_pFile);
    }

    void Count(const char* pszName, LONGLONG nTime, ULONGLONG nValue)
    {
        BeginEvent(pszName, "C");
        std::fputs(",\"ts\":", m_pFile);
        Microseconds(Nanoseconds(nTime));
        std::fprintf(m_pFile, ",\"args\":{\"value\":%llu}}", nValue);
    }

private:
    ULONGLONG Nanoseconds(LONGLONG nTicks) const
    {
        const ULONGLONG nSince = static_cast<ULONGLONG>(nTicks - m_nOrigin);
        const ULONGLONG nFrequency = static_cast<ULONGLONG>(m_nFrequency);
        return nSince / nFrequency * 1000000000ull + nSince % nFrequency * 1000000000ull / nFrequency;
    }

    void Microseconds(ULONGLONG nNanoseconds)
    {
        std::fprintf(m_pFile, "%llu.%03u", nNanoseconds / 1000, static_cast<unsigned>(nNanoseconds % 1000));
    }

    void String(const char* pszText)
    {
        std::fputc('"', m_pFile);
        for (const char* p = pszText; *p; ++p)
        {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\')
                std::fprintf(m_pFile, "\\%c", c);
            else if (c < 0x20)
                std::fprintf(m_pFile, "\\u%04x", c);
            else
                std::fputc(c, m_pFile);
        }
        std::fputc('"', m_pFile);
    }

    FILE* m_pFile;
    LONGLONG m_nOrigin;
    LONGLONG m_nFrequency;
    bool m_bFirst = true;
};

TraceRecorder::TraceRecorder(UINT nMaxChunks) : m_nMaxChunks(nMaxChunks)
{
    QueryPerformanceFrequency(&m_frequency);
    QueryPerformanceCounter(&m_origin);
}

TraceRecorder::~TraceRecorder()
{
    for (Chunk* pThread = m_pThreads.load(); pThread;)
    {
        Chunk* pNextThread = pThread->pNextThread;
        for (Chunk* pChunk = pThread; pChunk;)
            delete std::exchange(pChunk, pChunk->pNext.load());
        pThread = pNextThread;
    }
}

TraceRecorder::Event* TraceRecorder::BeginSlice(const char* pszName)
{
    return Append(pszName, COUNTER_COUNT);
}

void TraceRecorder::EndSlice(Event* pSlice)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    pSlice->nEnd = now.QuadPart;
    pSlice->bDone.store(true, std::memory_order_release);
}

void TraceRecorder::Count(Counter counter)
{
    if (Event* pEvent = Append(nullptr, counter))
        pEvent->bDone.store(true, std::memory_order_release);
}

// The thread's slot read clears the last error, which a scope opened to report a failure reads.
TraceRecorder::Event* TraceRecorder::Append(const char* pszName, Counter counter)
{
    const DWORD dwLastError = GetLastError();
    Chunk* pChunk = ChunkWithRoom();
    SetLastError(dwLastError);
    if (!pChunk)
        return nullptr;
    const UINT nIndex = pChunk->nUsed.load(std::memory_order_relaxed);
    Event& event = pChunk->aEvents[nIndex];
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    event.pszName = pszName;
    event.counter = counter;
    event.nStart = now.QuadPart;
    pChunk->nUsed.store(nIndex + 1, std::memory_order_release);
    return &event;
}

TraceRecorder::Chunk* TraceRecorder::ChunkWithRoom()
{
    Chunk* pChunk = static_cast<Chunk*>(m_currentChunk.Get());
    if (pChunk && pChunk->nUsed.load(std::memory_order_relaxed) < kChunkEvents)
        return pChunk;
    Chunk* pNew = NewChunk();
    if (!pNew)
    {
        CountDrop(pChunk);
        return nullptr;
    }
    if (pChunk)
        pChunk->pNext.store(pNew, std::memory_order_release);
    else
        AddThread(pNew);
    m_currentChunk.Set(pNew);
    return pNew;
}

// The room is shared by all threads, so a thread that comes and goes costs at most its buffers.
TraceRecorder::Chunk* TraceRecorder::NewChunk()
{
    UINT nChunks = m_nChunks.load(std::memory_order_relaxed);
    do
    {
        if (nChunks >= m_nMaxChunks)
            return nullptr;
    } while (!m_nChunks.compare_exchange_weak(nChunks, nChunks + 1, std::memory_order_relaxed));
    Chunk* pChunk = new (std::nothrow) Chunk;
    if (!pChunk)
        m_nChunks.fetch_sub(1, std::memory_order_relaxed);
    return pChunk;
}

void TraceRecorder::AddThread(Chunk* pFirst)
{
    Chunk* pHead = m_pThreads.load(std::memory_order_relaxed);
    do
        pFirst->pNextThread = pHead;
    while (!m_pThreads.compare_exchange_weak(pHead, pFirst, std::memory_order_release, std::memory_order_relaxed));
}

// A full buffer's count has one writer, its thread, and needs no locked add.
void TraceRecorder::CountDrop(Chunk* pFull)
{
    if (pFull)
        pFull->nDropped.store(pFull->nDropped.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    else
        m_nUnbufferedDrops.fetch_add(1, std::memory_order_relaxed);
}

template <typename Visit>
void TraceRecorder::ForEachChunk(Visit visit) const
{
    for (const Chunk* pThread = m_pThreads.load(std::memory_order_acquire); pThread; pThread = pThread->pNextThread)
        for (const Chunk* pChunk = pThread; pChunk; pChunk = pChunk->pNext.load(std::memory_order_acquire))
            visit(*pChunk);
}

// Only the events whose last word was written.
template <typename Visit>
void TraceRecorder::ForEachDoneEvent(Visit visit) const
{
    ForEachChunk([&visit](const Chunk& chunk) {
        const UINT nUsed = chunk.nUsed.load(std::memory_order_acquire);
        for (const Event* pEvent = chunk.aEvents; pEvent != chunk.aEvents + nUsed; ++pEvent)
            if (pEvent->bDone.load(std::memory_order_acquire))
                visit(chunk, *pEvent);
    });
}

ULONGLONG TraceRecorder::Dropped() const
{
    ULONGLONG nDropped = m_nUnbufferedDrops.load(std::memory_order_relaxed);
    ForEachChunk([&nDropped](const Chunk& chunk) { nDropped += chunk.nDropped.load(std::memory_order_relaxed); });
    return nDropped;
}

bool TraceRecorder::Write(const wchar_t* pszPath) const
{
    FILE* pFile = _wfopen(pszPath, L"wb");
    if (!pFile)
        return false;
    JsonWriter writer(pFile, m_origin, m_frequency);
    std::fputs("{\"traceEvents\":[", pFile);
    WriteSlices(writer);
    WriteCounts(writer);
    std::fprintf(pFile, "\n],\n\"otherData\":{\"droppedEvents\":%llu}}\n", Dropped());
    const bool bWritten = !std::ferror(pFile);
    return std::fclose(pFile) == 0 && bWritten;
}

void TraceRecorder::WriteSlices(JsonWriter& writer) const
{
    ForEachDoneEvent([&writer](const Chunk& chunk, const Event& event) {
        if (event.pszName)
            writer.Slice(event.pszName, chunk.dwThreadId, event.nStart, event.nEnd);
    });
}

// Each kind starts at zero when the recorder does; the counts of all threads are merged in time order,
// so each total only grows. Without memory for the merge the totals are left out.
void TraceRecorder::WriteCounts(JsonWriter& writer) const
{
    for (const char* pszName : kCounterNames)
        writer.Count(pszName, m_origin.QuadPart, 0);
    std::vector<CountAt> counts;
    try
    {
        ForEachDoneEvent([&counts](const Chunk&, const Event& event) {
            if (!event.pszName)
                counts.push_back({event.nStart, event.counter});
        });
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const CountAt& a, const CountAt& b) { return a.nTime < b.nTime; });
    ULONGLONG anTotals[COUNTER_COUNT] = {};
    for (const CountAt& count : counts)
        writer.Count(kCounterNames[count.counter], count.nTime, ++anTotals[count.counter]);
}
