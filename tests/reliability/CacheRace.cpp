// Requests on several threads racing the work that spans contexts.
#include "CacheRace.h"
#include "CacheRaceRequester.h"
#include "support/DriverFeatures.h"

#include "Common/OpenGLHelpers/cache/ClearResourceStrategy.h"
#include "PixelFormatCode.h"

#include <cstdio>
#include <thread>

namespace
{
// How often a worker clears the cache of every context.
constexpr long kRoundsPerClear = 8;
// The rounds every worker makes while the cache is past its budget, where each request and release runs
// the budget pass and so the cache holds hardly any idle object.
constexpr long kRoundsPastTheBudget = 4;
constexpr int kAllKinds = RESOURCE_KIND_TEXTURES | RESOURCE_KIND_RENDER_BUFFERS | RESOURCE_KIND_BUFFERS;

// The clock of the manager's times: every reading is one tick later, so that no two operations share a
// time and objects age as operations go by; a turn moves it on by a whole age interval.
std::atomic<DWORD> s_dwNow{100000};

DWORD WINAPI RaceTickCount()
{
    return s_dwNow.fetch_add(1, std::memory_order_relaxed) + 1;
}

void AgeEveryIdleObject()
{
    s_dwNow.fetch_add(ClearResourceByTimeStrategy::kMaxIdleMilliseconds + 1, std::memory_order_relaxed);
}

HGLRC RenderingContextOf(IGLContext* pContext)
{
    return pContext->GetContext()->GetRC();
}

long long Sum(const LONG* pnFigures, int nCount)
{
    long long nSum = 0;
    for (int i = 0; i < nCount; ++i)
        nSum += pnFigures[i];
    return nSum;
}
} // namespace

CacheRace::CacheRace(ResourceWarden& warden, HDC hHostDC, std::function<void(IGLContext*)> onNewContext)
    : m_warden(warden), m_hHostDC(hHostDC), m_onNewContext(std::move(onNewContext))
{
    m_warden.SetTickSource(&RaceTickCount);
}

CacheRace::~CacheRace()
{
    LetGo();
}

// The statistics hold a reference of the manager's, and the host context outlives its last use: both
// go before the caller counts what outlived the manager.
void CacheRace::LetGo()
{
    if (m_pStatistics)
        m_pStatistics->Release();
    m_pStatistics = nullptr;
    if (m_hHostRC)
        wglDeleteContext(m_hHostRC);
    m_hHostRC = nullptr;
}

std::string CacheRace::Run(const std::vector<IGLContext*>& workers, IGLContext* pSpanning, int nTurns)
{
    m_nWorkers = workers.size();
    m_anRounds.reset(new std::atomic<long>[m_nWorkers]());
    m_nHoldersAtMost = static_cast<int>(m_nWorkers) + 1;
    if (!Prepare(pSpanning))
    {
        LetGo();
        return m_failure;
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < m_nWorkers; ++i)
        threads.emplace_back([this, i, &workers] { RunWorker(i, workers[i]); });
    Requester requester(*this, static_cast<int>(m_nWorkers));
    for (int nTurn = 0; nTurn < nTurns; ++nTurn)
    {
        WaitForEveryWorker();
        TakeTurn(nTurn, requester, pSpanning);
    }
    m_bStop = true;
    for (std::thread& thread : threads)
        thread.join();

    CheckFinalStatistics();
    PrintSummary(nTurns);
    m_warden.ReleaseSharedContext(pSpanning);
    Expect(wglMakeCurrent(nullptr, nullptr), "the spanning thread cannot let go of its context");
    LetGo();
    return m_failure;
}

bool CacheRace::Prepare(IGLContext* pSpanning)
{
    m_hHostRC = wglCreateContext(m_hHostDC);
    Expect(m_hHostRC != nullptr, "no host context, error " + std::to_string(GetLastError()));
    Expect(SUCCEEDED(m_warden.QueryInterface(IID_IResourceWardenStatistics, reinterpret_cast<void**>(&m_pStatistics))),
           "no statistics");
    Expect(pSpanning->MakeCurrent(), "the spanning thread's context cannot be made current");
    if (!m_failure.empty())
        return false;
    m_bQueries = DriverNames("GL_ARB_occlusion_query");
    m_lastStatistics = ReadStatistics();
    return true;
}

void CacheRace::RunWorker(size_t nWorker, IGLContext* pContext)
{
    Requester requester(*this, static_cast<int>(nWorker));
    Expect(pContext->MakeCurrent(), "worker " + std::to_string(nWorker) + ": its context cannot be made current");
    for (long nRound = 1; !m_bStop; ++nRound)
    {
        requester.Round(pContext, 1 + requester.Below(Requester::kMostHeld));
        if (nRound % kRoundsPerClear == 0)
            m_warden.ClearUnusedResourcesFromCache(pContext, kAllKinds);
        ++m_anRounds[nWorker];
    }
    m_warden.ReleaseSharedContext(pContext);
    Expect(wglMakeCurrent(nullptr, nullptr), "worker " + std::to_string(nWorker) + " cannot let go of its context");
}

void CacheRace::WaitForEveryWorker(long nRounds)
{
    std::vector<long> started(m_nWorkers);
    for (size_t i = 0; i < m_nWorkers; ++i)
        started[i] = m_anRounds[i];
    for (size_t i = 0; i < m_nWorkers; ++i)
        while (m_anRounds[i] - started[i] < nRounds)
            SwitchToThread();
}

void CacheRace::TakeTurn(int nTurn, Requester& requester, IGLContext* pSpanning)
{
    static const struct
    {
        void (CacheRace::*pfnTurn)(Requester&, IGLContext*);
        const char* pszName;
    } kTurns[] = {
        {&CacheRace::PassOverBudget, "the budget pass"},
        {&CacheRace::PassByAge, "the age pass"},
        {&CacheRace::ClearEveryContext, "a clear of every context"},
        {&CacheRace::LendHostContext, "a host context lent and given back"},
        {&CacheRace::MakeAndReleaseContext, "a context made and released"},
        {&CacheRace::FreeIdle, "Free"},
    };
    const auto& turn = kTurns[nTurn % (sizeof kTurns / sizeof kTurns[0])];
    (this->*turn.pfnTurn)(requester, pSpanning);
    CheckStatistics(ReadStatistics(), turn.pszName);
}

// While the texture is held, every request and release of every thread runs the budget pass, which
// deletes idle objects of that thread's context; its give-back lets the pass delete it.
void CacheRace::PassOverBudget(Requester& requester, IGLContext* pSpanning)
{
    // Rows of 1024 BGRA8 pixels are 4 KB each: one row more than the budget holds.
    const int nWidth = 1024, nHeight = static_cast<int>(m_warden.GetMaxCacheSize() / 4 + 1);
    TextureHandle large = m_warden.CreateTexture(pSpanning, "", nWidth, nHeight, PF_BGRA8, nullptr, 0, 0, nullptr);
    Expect(large.pTexture != nullptr, "a texture past the budget was refused");
    if (!large.pTexture)
        return;
    requester.Served(WARDEN_KIND_TEXTURES, large.pTexture, nullptr);
    const ResourceWardenStatistics over = ReadStatistics();
    Expect(over.nChargedKilobytes > over.nBudgetKilobytes, "a texture past the budget left the cache within it");
    WaitForEveryWorker(kRoundsPastTheBudget);
    Drop(large.pTexture);
    m_warden.ReleaseTexture(&large);
    const ResourceWardenStatistics after = ReadStatistics();
    Expect(after.nChargedKilobytes <= after.nBudgetKilobytes, "the budget pass left the cache past its budget");
    Expect(after.anEvicted[WARDEN_EVICTED_BY_BUDGET] > over.anEvicted[WARDEN_EVICTED_BY_BUDGET],
           "the give-back of a texture past the budget evicted nothing");
}

// The thread's own idle texture and buffer age out at its first request after the clock moved on; the
// workers' idle objects age out at theirs.
void CacheRace::PassByAge(Requester& requester, IGLContext* pSpanning)
{
    requester.RoundOfEveryKind(pSpanning);
    const ResourceWardenStatistics before = ReadStatistics();
    AgeEveryIdleObject();
    requester.RoundOfEveryKind(pSpanning);
    WaitForEveryWorker();
    const ResourceWardenStatistics after = ReadStatistics();
    Expect(after.anEvicted[WARDEN_EVICTED_BY_AGE] - before.anEvicted[WARDEN_EVICTED_BY_AGE] >= 2,
           "the age pass left an aged idle texture or buffer of the spanning thread's context");
}

void CacheRace::ClearEveryContext(Requester& requester, IGLContext* pSpanning)
{
    requester.RoundOfEveryKind(pSpanning);
    const ResourceWardenStatistics before = ReadStatistics();
    m_warden.ClearUnusedResourcesFromCache(pSpanning, kAllKinds);
    const ResourceWardenStatistics after = ReadStatistics();
    Expect(after.anEvicted[WARDEN_EVICTED_ALL] - before.anEvicted[WARDEN_EVICTED_ALL] >= 2,
           "ClearUnusedResourcesFromCache left an idle texture or buffer of its caller's context");
}

// The host context's last use deletes what the cache made on it: one object of each kind and the
// framebuffer object of the texture's read-back, which no other thread's pass may touch while the host
// context is in use.
void CacheRace::LendHostContext(Requester& requester, IGLContext* pSpanning)
{
    const ResourceWardenStatistics before = ReadStatistics();
    IGLContext* pHost = m_warden.GetExternalContext(GLContext(m_hHostRC, m_hHostDC));
    Expect(pHost != nullptr, "the host context could not be lent");
    if (!pHost)
        return;
    requester.RoundOfEveryKind(pHost);
    m_warden.ReleaseExternalContext(pHost);
    const ResourceWardenStatistics after = ReadStatistics();
    const LONG nCleared = after.anEvicted[WARDEN_EVICTED_BY_CONTEXT] - before.anEvicted[WARDEN_EVICTED_BY_CONTEXT];
    const LONG nMade = ServedKinds() + 1;
    Expect(nCleared == nMade, "the host context's last use deleted " + std::to_string(nCleared) +
                                  " objects, not the " + std::to_string(nMade) + " made on it");
    Expect(wglGetCurrentContext() == RenderingContextOf(pSpanning),
           "the host context's give-back did not put the caller's context back");
}

// The context's idle objects stay in the cache once it is released, for the passes of other threads
// and Free to delete, or for the next caller it is handed to.
void CacheRace::MakeAndReleaseContext(Requester&, IGLContext* pSpanning)
{
    IGLContext* pContext = m_warden.GetSharedContext(GLContext());
    Expect(pContext && pContext->MakeCurrent(), "a context could not be made");
    if (!pContext)
        return;
    if (m_onNewContext)
        m_onNewContext(pContext);
    Requester requester(*this, static_cast<int>(m_nWorkers) + 1);
    requester.RoundOfEveryKind(pContext);
    m_warden.ReleaseSharedContext(pContext);
    wglMakeCurrent(nullptr, nullptr);
    Expect(pSpanning->MakeCurrent(), "the spanning thread's context cannot be made current again");
}

// Free deletes every idle object it can reach, which includes those of its caller's own context, and
// the contexts no caller holds.
void CacheRace::FreeIdle(Requester& requester, IGLContext* pSpanning)
{
    requester.RoundOfEveryKind(pSpanning);
    const ResourceWardenStatistics before = ReadStatistics();
    m_warden.Free();
    const ResourceWardenStatistics after = ReadStatistics();
    Expect(after.anEvicted[WARDEN_EVICTED_ALL] - before.anEvicted[WARDEN_EVICTED_ALL] >= ServedKinds(),
           "Free left an idle object of its caller's context");
    Expect(wglGetCurrentContext() == RenderingContextOf(pSpanning), "Free did not put the caller's context back");
}

int CacheRace::ServedKinds() const
{
    return Requester::kKindCount - (m_bQueries ? 0 : 1);
}

ResourceWardenStatistics CacheRace::ReadStatistics()
{
    ResourceWardenStatistics statistics = {};
    statistics.nStructBytes = sizeof statistics;
    Expect(m_pStatistics->GetStatistics(&statistics), "GetStatistics failed");
    return statistics;
}

void CacheRace::CheckStatistics(const ResourceWardenStatistics& statistics, const char* pszAfter)
{
    const std::string after = std::string(" after ") + pszAfter;
    const long long nMade = Sum(statistics.anMade, WARDEN_KIND_COUNT);
    const long long nEvicted = Sum(statistics.anEvicted, WARDEN_EVICTION_COUNT);
    const long long nHandedOut = Sum(statistics.anHandedOut, WARDEN_KIND_COUNT);
    const long long nKept = Sum(statistics.anIdle, WARDEN_KIND_COUNT) + nHandedOut;
    Expect(nMade - nEvicted == nKept, "made " + std::to_string(nMade) + ", evicted " + std::to_string(nEvicted) +
                                          ", but " + std::to_string(nKept) + " in the cache" + after);
    // Besides its own objects, a thread holds the framebuffer object of a texture's read-back for a moment.
    Expect(nHandedOut <= m_nHoldersAtMost * (Requester::kMostHeld + 1),
           std::to_string(nHandedOut) + " objects handed out, more than the threads can hold" + after);
    for (int i = 0; i < WARDEN_KIND_COUNT; ++i)
        Expect(statistics.anMade[i] >= m_lastStatistics.anMade[i] && statistics.anReused[i] >= m_lastStatistics.anReused[i],
               "a count of requests went back" + after);
    for (int i = 0; i < WARDEN_EVICTION_COUNT; ++i)
        Expect(statistics.anEvicted[i] >= m_lastStatistics.anEvicted[i], "a count of evictions went back" + after);
    m_lastStatistics = statistics;
}

// Every request was served once, made or from the cache, and every named one said which.
void CacheRace::CheckFinalStatistics()
{
    const ResourceWardenStatistics statistics = ReadStatistics();
    CheckStatistics(statistics, "the last give-back");
    for (WardenObjectKind kind : Requester::kKinds)
    {
        const std::string of = " of kind " + std::to_string(kind);
        Expect(statistics.anHandedOut[kind] == 0, "objects still handed out at the end" + of);
        Expect(statistics.anMade[kind] + statistics.anReused[kind] == m_anRequests[kind],
               std::to_string(statistics.anMade[kind]) + " made and " + std::to_string(statistics.anReused[kind]) +
                   " reused, for " + std::to_string(m_anRequests[kind]) + " requests" + of);
        Expect(kind == WARDEN_KIND_PROGRAMS || statistics.anReused[kind] == m_anSeenReused[kind],
               std::to_string(statistics.anReused[kind]) + " counted reused, " + std::to_string(m_anSeenReused[kind]) +
                   " reported so to the callers" + of);
    }
}

void CacheRace::PrintSummary(int nTurns) const
{
    const ResourceWardenStatistics& figures = m_lastStatistics;
    std::printf("%u workers, %d turns: %lld requests, %lld served from the cache; evicted by budget %ld, by age %ld, "
                "by context %ld, by clears and Free %ld\n",
                static_cast<unsigned>(m_nWorkers), nTurns, Sum(figures.anMade, WARDEN_KIND_COUNT) +
                Sum(figures.anReused, WARDEN_KIND_COUNT), Sum(figures.anReused, WARDEN_KIND_COUNT),
                figures.anEvicted[WARDEN_EVICTED_BY_BUDGET], figures.anEvicted[WARDEN_EVICTED_BY_AGE],
                figures.anEvicted[WARDEN_EVICTED_BY_CONTEXT], figures.anEvicted[WARDEN_EVICTED_ALL]);
}

void CacheRace::Hold(const void* pObject, const char* pszWhat)
{
    std::lock_guard<std::mutex> lock(m_heldLock);
    Expect(m_held.insert(pObject).second, std::string(pszWhat) + " was handed out while another caller held it");
}

void CacheRace::Drop(const void* pObject)
{
    std::lock_guard<std::mutex> lock(m_heldLock);
    m_held.erase(pObject);
}

void CacheRace::Expect(bool bHolds, const std::string& failure)
{
    if (bHolds)
        return;
    std::lock_guard<std::mutex> lock(m_failureLock);
    if (m_failure.empty())
        m_failure = failure;
}
