// The threads round of the cache benchmark, on the manager or on the floor program.
#include "CacheThreadRace.h"

#include "FloorProgram.h"
#include "Stopwatch.h"

#include <chrono>
#include <cstdio>
#include <thread>

double CacheThreadRace::Run(double dSeconds)
{
    std::vector<std::thread> threads;
    for (int nThread = 0; nThread < static_cast<int>(m_runners.size()); ++nThread)
        threads.emplace_back(&CacheThreadRace::RunThread, this, nThread);
    while (m_nArrived < static_cast<int>(m_runners.size()))
        std::this_thread::yield();
    m_bGo = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    m_bStop = true;
    for (std::thread& thread : threads)
        thread.join();

    double dPerSecond = 0;
    for (const Runner& runner : m_runners)
    {
        if (!runner.bReady)
            return 0;
        dPerSecond += static_cast<double>(runner.nOperations) / runner.dSeconds;
    }
    return dPerSecond;
}

long long CacheThreadRace::Misses() const
{
    long long nMisses = 0;
    for (const Runner& runner : m_runners)
        nMisses += runner.nMisses;
    return nMisses;
}

// A context handed out again is not made current by the manager; a new one is, and making it current
// once more costs nothing.
void CacheThreadRace::RunThread(int nThread)
{
    Runner& runner = m_runners[static_cast<size_t>(nThread)];
    IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
    runner.bReady = pContext && pContext->MakeCurrent();
    if (runner.bReady)
        RacePath(pContext, nThread, runner);
    else
        ++m_nArrived;
    if (pContext)
        m_pWarden->ReleaseSharedContext(pContext);
    wglMakeCurrent(nullptr, nullptr);
}

void CacheThreadRace::RacePath(IGLContext* pContext, int nThread, Runner& runner)
{
    char szName[16];
    std::snprintf(szName, sizeof szName, "thread %d", nThread);
    const CacheWorkload::Object object = {"64x64 texture", szName, 64, 64, 0};
    if (m_path == FLOOR)
    {
        FloorProgram floor(m_nOthers);
        HitUntilStopped(floor, object, runner);
    }
    else
    {
        CacheWorkload workload(m_pWarden, pContext);
        HitUntilStopped(workload, object, runner);
    }
}

template <typename Hitter>
void CacheThreadRace::HitUntilStopped(Hitter& hitter, const CacheWorkload::Object& object, Runner& runner)
{
    hitter.Hit(object); // makes the object the first time
    ++m_nArrived;
    while (!m_bGo)
        std::this_thread::yield();
    // Counted on the stack: runners of other threads share cache lines with this one's, and a write to
    // them on every operation would make the threads wait for each other.
    long long nOperations = 0, nMisses = 0;
    const Stopwatch watch;
    while (!m_bStop)
    {
        if (!hitter.Hit(object))
            ++nMisses;
        ++nOperations;
    }
    runner.dSeconds = watch.Seconds();
    runner.nOperations = nOperations;
    runner.nMisses = nMisses;
}
