// Sixteen threads on Mesa, each on a context of its own from Warden.dll loaded as a plug-in loads it,
// making and giving back textures, buffers, queries and programs, with render targets and read-backs,
// for a number of rounds each. Every valid request must succeed and every read-back must hold what was uploaded;
// at the end everything is given back, the last reference goes to 0 and no invisible window is left.
// Two workloads: descriptions from a small set, which the cache fills with and then serves, after
// which the committed private memory must not grow; and random sizes and names, which push the cache
// past its budget for the whole run, after which neither the memory in use in the heaps nor the
// committed memory may grow.
#include "support/CommittedMemory.h"
#include "support/DriverFeatures.h"
#include "support/InvisibleWindows.h"
#include "support/ManyContexts.h"
#include "support/PluginTest.h"

#include "IResourceWardenStatistics.h"
#include "PixelFormatCode.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kThreads = 16;
// The work of a run is counted in rounds, so that a machine with few cores does the same work as one
// with many, only more slowly; a hold that takes longer than this means a thread hangs.
constexpr DWORD kHangGuardMs = 200 * 1000;

// The descriptions a request picks from: every thread has its own context, so each context's cache
// can hold at most a few objects per description, and the set is small enough for every thread to
// have met most of it within the warm-up (on fifteen cores the warm-up's rounds took 3 s).
const char* const kNames[] = {"", "alpha", "beta"};
const int kSides[] = {1, 100, 256};
const int kTextureCodes[] = {PF_BGRA8, PF_R8};
const int kBufferBytes[] = {1, 4096, 65536};
const GLenum kUsages[] = {GL_STATIC_DRAW_ARB, GL_STREAM_READ_ARB};
constexpr int kMostHeldAtOnce = 3;

// Past the budget: sizes and names drawn from ranges so wide that nearly every request misses and
// makes an object, so that the cache, full within the first few hundred rounds, evicts for the rest of
// the run.
// The run must ask for several times the budget after the warm-up, or it did not test eviction (on
// llvmpipe the budget is the 128 MB fallback, on zink the 320 MB the library allows a 32-bit process).
constexpr int kRandomNames = 20;
constexpr int kLargestSide = 512;
constexpr int kLargestBuffer = 1024 * 1024;
constexpr long long kBudgetsAskedFor = 4;

const char kVertex[] = "#version 120\n"
                       "attribute vec4 position;\n"
                       "void main() { gl_Position = gl_ModelViewProjectionMatrix * position; }\n";
const char* const kFragments[] = {
    "#version 120\nuniform vec4 color;\nvoid main() { gl_FragColor = color; }\n",
    "#version 120\nuniform vec4 color;\nvoid main() { gl_FragColor = color.bgra; }\n",
    "#version 120\nuniform float level;\nvoid main() { gl_FragColor = vec4(level); }\n",
};

// The memory is read while every thread waits between two rounds, holding its context and no object,
// so that what the threads hold in flight and their stacks count alike in both figures. Between
// them the cache may still gain an idle object for each copy of a description first held after the
// warm-up; that growth is allowed, each texture and buffer at its storage plus kObjectOverhead (the
// driver's records and allocation rounding) and each program at kProgramAllowance (Mesa's compiled
// code). Past that, kHeapSlack covers the heap's own bookkeeping as blocks move between threads'
// arenas; anything more is memory that nothing gives back.
constexpr SIZE_T kObjectOverhead = 4 * 1024;
constexpr SIZE_T kProgramAllowance = 1024 * 1024;
constexpr SIZE_T kHeapSlack = 4 * 1024 * 1024;
// Past the budget the cache holds a varying number of idle objects, each with its records in the
// heap (a few hundred bytes), a few thousand at most; kLiveHeapSlack covers that much variation and
// no more. A leak of a few dozen bytes per request exceeds it over the requests of a run.
constexpr SIZE_T kLiveHeapSlack = 1024 * 1024;
// The committed figure past the budget is mostly the driver's storage for the objects, whose
// high-water mark still creeps up after the warm-up as the mix of sizes the cache holds peaks anew,
// by an amount that follows the budget: kDriverHighWaterShare of it (16 MB of llvmpipe's 128 MB; zink
// over lavapipe, whose budget is larger, crept 17 to 20 MB). Objects left undeleted on the driver,
// even one in fifty of those evicted (gigabytes are asked for after the warm-up), exceed it.
constexpr long long kDriverHighWaterShare = 8;

// How a thread draws a description: from the small sets above, which the cache fills with and then
// serves, or from wide ranges, which keep the cache past its budget. The memory is read after each
// thread's warm-up rounds and after its run's rounds.
struct Workload
{
    std::string (*pfnName)(std::mt19937& random);
    int (*pfnSide)(std::mt19937& random);
    int (*pfnBufferBytes)(std::mt19937& random);
    int nWarmUpRounds;
    int nRunRounds;
};

int Between(std::mt19937& random, int nLeast, int nMost)
{
    return std::uniform_int_distribution<int>(nLeast, nMost)(random);
}

template <typename T, size_t N>
const T& Pick(std::mt19937& random, const T (&values)[N])
{
    return values[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

const Workload kFromTheSets = {
    [](std::mt19937& random) { return std::string(Pick(random, kNames)); },
    [](std::mt19937& random) { return Pick(random, kSides); },
    [](std::mt19937& random) { return Pick(random, kBufferBytes); },
    4000,
    8000,
};
const Workload kPastTheBudget = {
    [](std::mt19937& random) { return "name " + std::to_string(Between(random, 1, kRandomNames)); },
    [](std::mt19937& random) { return Between(random, 1, kLargestSide); },
    [](std::mt19937& random) { return Between(random, 1, kLargestBuffer); },
    // The driver's memory for the objects, outside the heaps, rises to its high-water mark over the
    // first thousands of rounds past the budget: the cache's charged bytes swing between half the
    // budget and all of it (the budget pass trims to half), and every new peak of a size class takes
    // more. On fifteen cores the warm-up's rounds took 6 s, the run's 6 s more.
    2500,
    3300,
};

int BytesPerPixel(int nCode)
{
    return nCode == PF_R8 ? 1 : 4;
}

// The byte every pixel of a texture of this description is filled with, so that a texture the cache
// hands out again under its name, whose content is kept, still reads back as the request uploads it.
unsigned char FillOf(const std::string& name, int nWidth, int nHeight, int nCode)
{
    unsigned nHash = 2166136261u;
    for (char c : name + "/" + std::to_string(nWidth) + "x" + std::to_string(nHeight) + "/" + std::to_string(nCode))
        nHash = (nHash ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<unsigned char>(nHash >> 24);
}

// The most idle objects the cache can hold for what one thread asked for: every description with
// the most copies of it the thread held at once, and the bytes the growth check allows for each.
struct Descriptions
{
    std::map<std::string, std::pair<int, SIZE_T>> seen; // description -> (most copies at once, bytes)

    void Round(const std::map<std::string, std::pair<int, SIZE_T>>& round)
    {
        for (const auto& entry : round)
        {
            std::pair<int, SIZE_T>& known = seen[entry.first];
            known.first = std::max(known.first, entry.second.first);
            known.second = entry.second.second;
        }
    }
    SIZE_T CacheBound() const
    {
        SIZE_T nBytes = 0;
        for (const auto& entry : seen)
            nBytes += entry.second.first * entry.second.second;
        return nBytes;
    }
};

// What the threads report back; gtest's assertions stay on the main thread.
struct Tally
{
    std::atomic<long> nOperations{0};
    std::atomic<long> nFailures{0};
    std::atomic<long long> nRequestedBytes{0}; // storage of every texture and buffer asked for
    std::mutex lock;
    std::string firstFailure;

    void Fail(int nThread, const std::string& what)
    {
        if (nFailures++ == 0)
        {
            std::lock_guard<std::mutex> guard(lock);
            firstFailure = "thread " + std::to_string(nThread) + ": " + what;
        }
    }
};

// Holds every thread once it has done a given number of rounds, while the main thread reads the
// memory; a thread that has no context waits at each hold at once.
struct Pause
{
    std::atomic<int> nWaiting{0};
    std::atomic<int> nGeneration{0};
    std::atomic<bool> bGivenUp{false};

    // Called by a thread at its hold; returns when the main thread resumes, or at once once the main
    // thread gave up waiting for the others.
    void Hold()
    {
        const int nHeldIn = nGeneration;
        ++nWaiting;
        while (nGeneration == nHeldIn && !bGivenUp)
            Sleep(1);
    }
    // True with every thread at its hold; false when they did not all get there within the hang guard,
    // after which no thread holds again.
    bool AwaitAll(int nThreads)
    {
        const DWORD dwStart = GetTickCount();
        while (nWaiting != nThreads)
        {
            if (GetTickCount() - dwStart > kHangGuardMs)
            {
                bGivenUp = true;
                return false;
            }
            Sleep(1);
        }
        return true;
    }
    void Resume()
    {
        nWaiting = 0;
        ++nGeneration;
    }
};

using Round = std::map<std::string, std::pair<int, SIZE_T>>;

// What is read while every thread waits between two rounds.
struct Figures
{
    SIZE_T nCommitted = 0;
    SIZE_T nLiveHeap = 0;
    long nOperations = 0;
    long long nRequestedBytes = 0;

    static Figures Now(const Tally& tally)
    {
        return {CommittedPrivateMemory(), LiveHeapBytes(), tally.nOperations.load(), tally.nRequestedBytes.load()};
    }
};

long long Growth(SIZE_T nFrom, SIZE_T nTo)
{
    return static_cast<long long>(nTo) - static_cast<long long>(nFrom);
}

void Print(const char* pszWhen, const Figures& figures)
{
    std::printf("%-22s committed private %7lu KB, in use in the heaps %7lu KB, %7ld operations, %7lld MB asked for\n",
                pszWhen, figures.nCommitted / 1024, figures.nLiveHeap / 1024, figures.nOperations,
                figures.nRequestedBytes / (1024 * 1024));
}

class ThreadedRequestsRealTest : public PluginTest
{
protected:
    void SetUp() override
    {
        if (DriverKeepsOrTestSkips(kThreads, ContextUse::AllCurrentAtOnceOnThreadsOfTheirOwn))
            PluginTest::SetUp();
    }

    // One thread's run: a context of its own, the workload's rounds of up to kMostHeldAtOnce objects
    // made, used and given back, held after the warm-up's and after the run's, then the context given
    // back while current.
    // pDescriptions, when given, learns every description the thread held.
    void RunThread(int nThread, unsigned nSeed, const Workload& workload, Pause& pause, Tally& tally,
                   Descriptions* pDescriptions)
    {
        std::mt19937 random(nSeed);
        IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
        if (!pContext)
        {
            tally.Fail(nThread, "GetSharedContext returned null");
            pause.Hold();
            pause.Hold();
            return;
        }
        pContext->MakeCurrent();
        // A driver without occlusion queries gets every query request refused: null is then the answer.
        const bool bQueries = DriverNames("GL_ARB_occlusion_query");
        const int nLastRound = workload.nWarmUpRounds + workload.nRunRounds;
        for (int nRound = 1; nRound <= nLastRound && !pause.bGivenUp; ++nRound)
        {
            TextureHandle textures[kMostHeldAtOnce] = {};
            IGLBuffer2* apBuffers[kMostHeldAtOnce] = {};
            IGLQueryObject* apQueries[kMostHeldAtOnce] = {};
            IGLShader* apShaders[kMostHeldAtOnce] = {};
            Round round;
            const int nHeld = std::uniform_int_distribution<int>(1, kMostHeldAtOnce)(random);
            for (int i = 0; i < nHeld; ++i)
            {
                switch (std::uniform_int_distribution<int>(0, 3)(random))
                {
                case 0:
                    textures[i] = Texture(nThread, random, workload, pContext, tally, round);
                    break;
                case 1:
                {
                    const std::string name = workload.pfnName(random);
                    const int nBytes = workload.pfnBufferBytes(random);
                    const GLenum usage = Pick(random, kUsages);
                    apBuffers[i] = m_pWarden->CreateBuffer(pContext, name.c_str(), nBytes, usage, 0, nullptr);
                    if (!apBuffers[i])
                        tally.Fail(nThread, "CreateBuffer of " + std::to_string(nBytes) + " bytes returned null");
                    tally.nRequestedBytes += nBytes;
                    Count(round, "buffer " + name + " " + std::to_string(nBytes) + " " + std::to_string(usage),
                          nBytes + kObjectOverhead);
                    break;
                }
                case 2:
                {
                    const std::string name = workload.pfnName(random);
                    apQueries[i] = m_pWarden->CreateQueryObject(pContext, name.c_str(), nullptr);
                    if ((apQueries[i] != nullptr) != bQueries)
                        tally.Fail(nThread, bQueries ? "CreateQueryObject returned null"
                                                     : "CreateQueryObject answered a driver without queries");
                    Count(round, "query " + name, kObjectOverhead);
                    break;
                }
                default:
                {
                    const char* pszFragment = Pick(random, kFragments);
                    apShaders[i] = m_pWarden->CreateShader(pContext, kVertex, pszFragment, nullptr, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 0, 0, 0);
                    if (!apShaders[i])
                        tally.Fail(nThread, "CreateShader returned null");
                    Count(round, std::string("program ") + pszFragment, kProgramAllowance);
                    break;
                }
                }
                ++tally.nOperations;
            }
            for (int i = 0; i < nHeld; ++i)
            {
                m_pWarden->ReleaseTexture(&textures[i]);
                if (apBuffers[i] && !m_pWarden->ReleaseBuffer(apBuffers[i]))
                    tally.Fail(nThread, "ReleaseBuffer failed");
                if (apQueries[i] && !m_pWarden->ReleaseQueryObject(apQueries[i]))
                    tally.Fail(nThread, "ReleaseQueryObject failed");
                if (apShaders[i] && !m_pWarden->ReleaseShader(apShaders[i]))
                    tally.Fail(nThread, "ReleaseShader failed");
            }
            if (pDescriptions)
                pDescriptions->Round(round);
            if (nRound == workload.nWarmUpRounds || nRound == nLastRound)
                pause.Hold();
        }
        m_pWarden->ReleaseSharedContext(pContext);
        if (!wglMakeCurrent(nullptr, nullptr))
            tally.Fail(nThread, "wglMakeCurrent(null) failed, error " + std::to_string(GetLastError()));
    }

    static void Count(Round& round, const std::string& description, SIZE_T nBytes)
    {
        std::pair<int, SIZE_T>& entry = round[description];
        ++entry.first;
        entry.second = nBytes;
    }

    // A texture of a random description filled with its description's byte; on some requests also
    // a render target round and a read-back compared with the fill.
    TextureHandle Texture(int nThread, std::mt19937& random, const Workload& workload, IGLContext* pContext,
                          Tally& tally, Round& round)
    {
        const std::string name = workload.pfnName(random);
        const int nWidth = workload.pfnSide(random), nHeight = workload.pfnSide(random);
        const int nCode = Pick(random, kTextureCodes);
        const std::string what = "texture '" + name + "' " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
                                 " code " + std::to_string(nCode);
        const unsigned char nFill = FillOf(name, nWidth, nHeight, nCode);
        const int nRowBytes = nWidth * BytesPerPixel(nCode);
        const std::vector<unsigned char> pixels(static_cast<size_t>(nRowBytes) * nHeight, nFill);
        Count(round, what, pixels.size() + kObjectOverhead);
        tally.nRequestedBytes += pixels.size();
        TextureHandle texture = m_pWarden->CreateTexture(pContext, name.c_str(), nWidth, nHeight, nCode,
                                                         pixels.data(), nRowBytes, 0, nullptr);
        if (!texture.pTexture)
        {
            tally.Fail(nThread, "CreateTexture of " + what + " returned null");
            return texture;
        }
        if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
        {
            // The render target's framebuffer object is cached too, one per texture size and code.
            Count(round, "framebuffer " + what, kObjectOverhead);
            if (!m_pWarden->SetRenderTarget(pContext, &texture, 0, false, false))
                tally.Fail(nThread, "SetRenderTarget to " + what + " failed");
            if (!m_pWarden->SetRenderTarget(pContext, nullptr, 0, false, false))
                tally.Fail(nThread, "SetRenderTarget back to the window failed after " + what);
            ++tally.nOperations;
        }
        if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
        {
            std::vector<unsigned char> readBack(pixels.size(), static_cast<unsigned char>(~nFill));
            if (!m_pWarden->DumpTexture(pContext, &texture, nWidth, nHeight, nRowBytes, readBack.data()))
                tally.Fail(nThread, "DumpTexture of " + what + " failed");
            else if (readBack != pixels)
                tally.Fail(nThread, "DumpTexture of " + what + " did not return the uploaded pixels");
            ++tally.nOperations;
        }
        return texture;
    }

    // Runs the workload on kThreads threads and reads the figures at the start, once every thread has
    // done its warm-up's rounds and once every thread has done its run's, every thread held for the
    // last two, and once more after the last reference is given back. onHeld runs at both holds, for
    // the caller's own figures.
    template <typename OnHeld>
    void Run(const Workload& workload, std::vector<Descriptions>* pDescriptions, OnHeld onHeld)
    {
        const unsigned nSeed = static_cast<unsigned>(std::random_device()()) ^ GetTickCount();
        m_seed = "seed " + std::to_string(nSeed);
        std::printf("%s, %d threads\n", m_seed.c_str(), kThreads);
        m_start = Figures::Now(m_tally);

        Pause pause;
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                RunThread(i, nSeed + i, workload, pause, m_tally, pDescriptions ? &(*pDescriptions)[i] : nullptr);
            });
        for (Figures* pFigures : {&m_warmedUp, &m_end})
        {
            if (!pause.AwaitAll(kThreads))
            {
                m_bHung = true;
                break;
            }
            *pFigures = Figures::Now(m_tally);
            onHeld();
            pause.Resume();
        }
        for (std::thread& thread : threads)
            thread.join();

        m_nLeft = m_pWarden->Release();
        m_pWarden = nullptr;
        m_released = Figures::Now(m_tally);
        Print("start", m_start);
        Print("after the warm-up", m_warmedUp);
        Print("end", m_end);
        Print("after the last release", m_released);
    }

    // The cache's budget as the manager's statistics give it, in bytes; 0 when they give none.
    long long BudgetBytes()
    {
        IResourceWardenStatistics* pStatistics = nullptr;
        if (FAILED(m_pWarden->QueryInterface(IID_IResourceWardenStatistics, reinterpret_cast<void**>(&pStatistics))))
            return 0;
        ResourceWardenStatistics statistics = {};
        statistics.nStructBytes = sizeof(statistics);
        const bool bRead = pStatistics->GetStatistics(&statistics);
        pStatistics->Release();
        return bRead && statistics.nBudgetKilobytes > 0 ? statistics.nBudgetKilobytes * 1024 : 0;
    }

    // What every run must show whatever its workload.
    void ExpectEverythingWorkedAndCameBack()
    {
        EXPECT_FALSE(m_bHung) << "a thread did not finish its rounds within " << kHangGuardMs / 1000 << " s";
        EXPECT_EQ(m_tally.nFailures, 0) << "first failure: " << m_tally.firstFailure << " (" << m_seed << ")";
        EXPECT_GT(m_tally.nOperations, kThreads) << "the threads did next to nothing";
        EXPECT_EQ(m_nLeft, 0u);
        EXPECT_TRUE(FindInvisibleWindows().empty()) << "a context of the manager's survived";
    }

    Tally m_tally;
    std::string m_seed;
    Figures m_start, m_warmedUp, m_end, m_released;
    ULONG m_nLeft = 0;
    bool m_bHung = false;
};

SIZE_T CacheBound(const std::vector<Descriptions>& descriptions)
{
    SIZE_T nBytes = 0;
    for (const Descriptions& thread : descriptions)
        nBytes += thread.CacheBound();
    return nBytes;
}


TEST_F(ThreadedRequestsRealTest, EveryRequestSucceedsAndMemoryStopsGrowingOnceTheCacheIsFull)
{
    std::vector<Descriptions> descriptions(kThreads);
    std::vector<SIZE_T> bounds;
    Run(kFromTheSets, &descriptions, [&] { bounds.push_back(CacheBound(descriptions)); });
    ExpectEverythingWorkedAndCameBack();
    if (m_bHung)
        return;

    const SIZE_T nTolerance = bounds[1] - bounds[0] + kHeapSlack;
    const long long nGrowth = Growth(m_warmedUp.nCommitted, m_end.nCommitted);
    std::printf("idle objects the cache could hold at most: %lu KB after the warm-up, %lu KB at the end; "
                "committed growth allowed %lu KB\n",
                bounds[0] / 1024, bounds[1] / 1024, nTolerance / 1024);
    EXPECT_LE(nGrowth, static_cast<long long>(nTolerance))
        << "private memory grew by " << nGrowth / 1024 << " KB after the warm-up (" << m_seed << ")";
}

TEST_F(ThreadedRequestsRealTest, PastTheBudgetNeitherTheMemoryInUseNorTheCommittedMemoryGrows)
{
    long long nBudget = 0;
    Run(kPastTheBudget, nullptr, [&] { nBudget = BudgetBytes(); });
    ExpectEverythingWorkedAndCameBack();
    if (m_bHung)
        return;
    ASSERT_GT(nBudget, 0) << "the manager's statistics gave no budget";

    const long long nAskedFor = m_end.nRequestedBytes - m_warmedUp.nRequestedBytes;
    const long long nLiveGrowth = Growth(m_warmedUp.nLiveHeap, m_end.nLiveHeap);
    const long long nCommittedGrowth = Growth(m_warmedUp.nCommitted, m_end.nCommitted);
    EXPECT_GE(nAskedFor, kBudgetsAskedFor * nBudget)
        << "after the warm-up the threads asked for only " << nAskedFor / (1024 * 1024)
        << " MB: the cache was not kept past its budget";
    EXPECT_LE(nLiveGrowth, static_cast<long long>(kLiveHeapSlack))
        << "memory in use in the heaps grew by " << nLiveGrowth / 1024 << " KB over "
        << m_end.nOperations - m_warmedUp.nOperations << " operations past the budget (" << m_seed << ")";
    EXPECT_LE(nCommittedGrowth, nBudget / kDriverHighWaterShare)
        << "committed private memory grew by " << nCommittedGrowth / 1024 << " KB past a budget of "
        << nBudget / 1024 << " KB (" << m_seed << ")";
}
} // namespace
