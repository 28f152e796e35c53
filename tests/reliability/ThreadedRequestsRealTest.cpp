// Sixteen threads on Mesa, each on a context of its own from Warden.dll loaded as a plug-in loads it,
// making and giving back textures, buffers, queries and programs of random descriptions drawn from a
// small set (so that the cache both hits and misses), with render targets and read-backs, for a few
// seconds. Every valid request must succeed and every read-back must hold what was uploaded; at the
// end everything is given back, the last reference goes to 0 and no invisible window is left; and the
// committed private memory must not grow once the cache has filled with the set's descriptions.
#include "support/CommittedMemory.h"
#include "support/InvisibleWindows.h"
#include "support/PluginTest.h"

#include "PixelFormatCode.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
constexpr auto kRunTime = std::chrono::milliseconds(9000);
constexpr auto kWarmUpTime = kRunTime / 3;

// The descriptions a request picks from: every thread has its own context, so each context's cache
// can hold at most a few objects per description, and the set is small enough for every thread to
// have met most of it within the warm-up.
const char* const kNames[] = {"", "alpha", "beta"};
const int kSides[] = {1, 100, 256};
const int kTextureCodes[] = {PF_BGRA8, PF_R8};
const int kBufferBytes[] = {1, 4096, 65536};
const GLenum kUsages[] = {GL_STATIC_DRAW_ARB, GL_STREAM_READ_ARB};
constexpr int kMostHeldAtOnce = 3;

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

template <typename T, size_t N>
const T& Pick(std::mt19937& random, const T (&values)[N])
{
    return values[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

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

// Holds every thread between two rounds while the main thread reads the memory.
struct Pause
{
    std::atomic<bool> bAsked{false};
    std::atomic<bool> bStop{false};
    std::atomic<int> nWaiting{0};

    void AtRoundEnd()
    {
        if (!bAsked)
            return;
        ++nWaiting;
        while (bAsked)
            Sleep(1);
        --nWaiting;
    }
    // Returns with every thread waiting; Resume lets them go on.
    void HoldAll(int nThreads)
    {
        bAsked = true;
        while (nWaiting != nThreads)
            Sleep(1);
    }
    void Resume()
    {
        bAsked = false;
        while (nWaiting != 0)
            Sleep(1);
    }
};

using Round = std::map<std::string, std::pair<int, SIZE_T>>;

class ThreadedRequestsRealTest : public PluginTest
{
protected:
    // One thread's run: a context of its own, rounds of up to kMostHeldAtOnce objects made, used and
    // given back until the stop, then the context given back while current.
    void RunThread(int nThread, unsigned nSeed, Pause& pause, Tally& tally, Descriptions& descriptions)
    {
        std::mt19937 random(nSeed);
        IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
        if (!pContext)
        {
            tally.Fail(nThread, "GetSharedContext returned null");
            while (!pause.bStop)
                pause.AtRoundEnd();
            return;
        }
        pContext->MakeCurrent();
        while (!pause.bStop)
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
                    textures[i] = Texture(nThread, random, pContext, tally, round);
                    break;
                case 1:
                {
                    const char* pszName = Pick(random, kNames);
                    const int nBytes = Pick(random, kBufferBytes);
                    const GLenum usage = Pick(random, kUsages);
                    apBuffers[i] = m_pWarden->CreateBuffer(pContext, pszName, nBytes, usage, 0, nullptr);
                    if (!apBuffers[i])
                        tally.Fail(nThread, "CreateBuffer of " + std::to_string(nBytes) + " bytes returned null");
                    Count(round, "buffer " + std::string(pszName) + " " + std::to_string(nBytes) + " " +
                                     std::to_string(usage),
                          nBytes + kObjectOverhead);
                    break;
                }
                case 2:
                {
                    const char* pszName = Pick(random, kNames);
                    apQueries[i] = m_pWarden->CreateQueryObject(pContext, pszName, nullptr);
                    if (!apQueries[i])
                        tally.Fail(nThread, "CreateQueryObject returned null");
                    Count(round, "query " + std::string(pszName), kObjectOverhead);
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
            descriptions.Round(round);
            pause.AtRoundEnd();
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
    TextureHandle Texture(int nThread, std::mt19937& random, IGLContext* pContext, Tally& tally, Round& round)
    {
        const std::string name = Pick(random, kNames);
        const int nWidth = Pick(random, kSides), nHeight = Pick(random, kSides), nCode = Pick(random, kTextureCodes);
        const std::string what = "texture '" + name + "' " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
                                 " code " + std::to_string(nCode);
        const unsigned char nFill = FillOf(name, nWidth, nHeight, nCode);
        const int nRowBytes = nWidth * BytesPerPixel(nCode);
        const std::vector<unsigned char> pixels(static_cast<size_t>(nRowBytes) * nHeight, nFill);
        Count(round, what, pixels.size() + kObjectOverhead);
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
    const unsigned nSeed = static_cast<unsigned>(std::random_device()()) ^ GetTickCount();
    std::printf("seed %u, %d threads\n", nSeed, kThreads);
    const SIZE_T nStart = CommittedPrivateMemory();

    Tally tally;
    Pause pause;
    std::vector<Descriptions> descriptions(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { RunThread(i, nSeed + i, pause, tally, descriptions[i]); });

    std::this_thread::sleep_for(kWarmUpTime);
    pause.HoldAll(kThreads);
    const SIZE_T nWarmedUp = CommittedPrivateMemory();
    const SIZE_T nWarmUpBound = CacheBound(descriptions);
    const long nWarmUpOperations = tally.nOperations;
    pause.Resume();

    std::this_thread::sleep_for(kRunTime - kWarmUpTime);
    pause.HoldAll(kThreads);
    const SIZE_T nEnd = CommittedPrivateMemory();
    const SIZE_T nEndBound = CacheBound(descriptions);
    pause.bStop = true;
    pause.Resume();
    for (std::thread& thread : threads)
        thread.join();

    const ULONG nLeft = m_pWarden->Release();
    m_pWarden = nullptr;
    const SIZE_T nReleased = CommittedPrivateMemory();
    const SIZE_T nTolerance = nEndBound - nWarmUpBound + kHeapSlack;
    const long long nGrowth = static_cast<long long>(nEnd) - static_cast<long long>(nWarmedUp);
    std::printf("operations %ld (%ld in the warm-up)\n", tally.nOperations.load(), nWarmUpOperations);
    std::printf("committed private memory: start %lu KB, after the warm-up %lu KB, end %lu KB (%+lld KB since the "
                "warm-up, %lu KB allowed), after the last release %lu KB\n",
                nStart / 1024, nWarmedUp / 1024, nEnd / 1024, nGrowth / 1024, nTolerance / 1024, nReleased / 1024);
    std::printf("idle objects the cache could hold at most: %lu KB after the warm-up, %lu KB at the end\n",
                nWarmUpBound / 1024, nEndBound / 1024);

    EXPECT_EQ(tally.nFailures, 0) << "first failure: " << tally.firstFailure << " (seed " << nSeed << ")";
    EXPECT_GT(tally.nOperations, kThreads) << "the threads did next to nothing";
    EXPECT_EQ(nLeft, 0u);
    EXPECT_TRUE(FindInvisibleWindows().empty()) << "a context of the manager's survived";
    EXPECT_LE(nGrowth, static_cast<long long>(nTolerance))
        << "private memory grew by " << nGrowth / 1024 << " KB after the warm-up (seed " << nSeed << ")";
}
} // namespace
