// CacheThreadRace: one round of the cache benchmark's threads: each thread takes a context of its own
// from the manager, makes it current and, once every thread is ready, takes and gives back a 64x64
// texture under a name of its own until the round's time is up.
#pragma once

#include "IResourceWarden.h"

#include <atomic>
#include <vector>

class CacheThreadRace
{
public:
    CacheThreadRace(IResourceWarden* pWarden, int nThreads) : m_pWarden(pWarden), m_runners(nThreads) {}

    CacheThreadRace(const CacheThreadRace&) = delete;
    CacheThreadRace& operator=(const CacheThreadRace&) = delete;

    // Runs the round for about dSeconds; the operations per second of all threads together, 0 when a
    // thread got no context.
    double Run(double dSeconds);
    // Requests of the round that made a new object instead of a hit.
    long long Misses() const;

private:
    struct Runner
    {
        bool bReady = false;
        long long nOperations = 0;
        long long nMisses = 0;
        double dSeconds = 0;
    };

    void RunThread(int nThread);
    void HitUntilStopped(IGLContext* pContext, int nThread, Runner& runner);

    IResourceWarden* m_pWarden;
    std::vector<Runner> m_runners;
    std::atomic<int> m_nArrived{0};
    std::atomic<bool> m_bGo{false};
    std::atomic<bool> m_bStop{false};
};
