// CacheThreadRace: one round of the cache benchmark's threads: each thread takes a context of its own
// from the manager, makes it current and, once every thread is ready, takes and gives back a 64x64
// texture under a name of its own until the round's time is up, from the manager or from a floor
// program of its own (its own lock and table, no manager).
#pragma once

#include "CacheWorkload.h"
#include "IResourceWarden.h"

#include <atomic>
#include <vector>

class CacheThreadRace
{
public:
    // Whose hits the threads time: the manager's, or each thread's own floor program.
    enum Path
    {
        MANAGER,
        FLOOR
    };

    // nOthers: the idle entries each thread's floor program holds beside its object.
    CacheThreadRace(IResourceWarden* pWarden, int nThreads, Path path, int nOthers)
        : m_pWarden(pWarden), m_runners(nThreads), m_path(path), m_nOthers(nOthers)
    {
    }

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
    void RacePath(IGLContext* pContext, int nThread, Runner& runner);
    template <typename Hitter>
    void HitUntilStopped(Hitter& hitter, const CacheWorkload::Object& object, Runner& runner);

    IResourceWarden* m_pWarden;
    std::vector<Runner> m_runners;
    Path m_path;
    int m_nOthers;
    std::atomic<int> m_nArrived{0};
    std::atomic<bool> m_bGo{false};
    std::atomic<bool> m_bStop{false};
};
