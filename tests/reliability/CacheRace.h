// Requests and releases of every kind on several threads, each on a context of its own, racing one
// thread that takes turns at the work that spans contexts: the budget pass, the age pass, a clear of
// every context, a host context lent and given back (its objects cleared by context), a context made,
// used and released, and Free, with the statistics read and checked after every turn. Every object a
// thread is handed is checked: no other caller holds it, it holds what its thread put in it, and its
// give-back succeeds; at the end the statistics must count every request. Like CacheWalk it needs no
// test framework: the first broken expectation is kept as text. The cache's invariants are the checking
// build's to check, around every operation of every thread.
#pragma once

#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "IResourceWardenStatistics.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CacheRace
{
public:
    // hHostDC: a device context with a pixel format, for the host context that the turns lend.
    // onNewContext runs on the spanning thread with every context it is handed by GetSharedContext,
    // current, before its first request (a test may add a witness to its share group there).
    CacheRace(ResourceWarden& warden, HDC hHostDC, std::function<void(IGLContext*)> onNewContext);
    ~CacheRace();
    CacheRace(const CacheRace&) = delete;
    CacheRace& operator=(const CacheRace&) = delete;

    // A thread per worker context makes requests while this thread takes nTurns turns on pSpanning,
    // each after every worker finished a round since the last. The contexts are current on no thread
    // at the call; each is given back on its own thread at the end, and the manager holds no reference
    // and no context of the race's afterwards. Returns the first broken expectation; "" when there was
    // none.
    std::string Run(const std::vector<IGLContext*>& workers, IGLContext* pSpanning, int nTurns);

private:
    class Requester;

    // The host context, the statistics and the spanning thread's context current; false when one is
    // missing.
    bool Prepare(IGLContext* pSpanning);
    void RunWorker(size_t nWorker, IGLContext* pContext);
    void TakeTurn(int nTurn, Requester& requester, IGLContext* pSpanning);
    void PassOverBudget(Requester& requester, IGLContext* pSpanning);
    void PassByAge(Requester& requester, IGLContext* pSpanning);
    void ClearEveryContext(Requester& requester, IGLContext* pSpanning);
    void LendHostContext(Requester& requester, IGLContext* pSpanning);
    void MakeAndReleaseContext(Requester& requester, IGLContext* pSpanning);
    void FreeIdle(Requester& requester, IGLContext* pSpanning);
    // Returns once every worker finished nRounds rounds since the call.
    void WaitForEveryWorker(long nRounds = 1);

    ResourceWardenStatistics ReadStatistics();
    // What every reading must show: nothing counted lost, no figure going back, no more handed out
    // than the threads can hold.
    void CheckStatistics(const ResourceWardenStatistics& statistics, const char* pszAfter);
    void CheckFinalStatistics();
    // The kinds the driver lets a round of every kind be served.
    int ServedKinds() const;
    void LetGo();
    void PrintSummary(int nTurns) const;

    // The held-object registry: a hand-out of an object some caller holds already is a failure.
    void Hold(const void* pObject, const char* pszWhat);
    void Drop(const void* pObject);
    void Expect(bool bHolds, const std::string& failure);

    ResourceWarden& m_warden;
    HDC m_hHostDC;
    HGLRC m_hHostRC = nullptr;
    std::function<void(IGLContext*)> m_onNewContext;
    IResourceWardenStatistics* m_pStatistics = nullptr;
    ResourceWardenStatistics m_lastStatistics = {};
    int m_nHoldersAtMost = 0;
    // A driver without occlusion queries gets every query request refused; the kinds a round of every
    // kind is served are then one fewer.
    bool m_bQueries = true;

    std::atomic<bool> m_bStop{false};
    std::unique_ptr<std::atomic<long>[]> m_anRounds;
    size_t m_nWorkers = 0;
    // Per kind: requests served, and those a named request reported served from the cache.
    std::atomic<long> m_anRequests[WARDEN_KIND_COUNT] = {};
    std::atomic<long> m_anSeenReused[WARDEN_KIND_COUNT] = {};

    std::mutex m_heldLock;
    std::set<const void*> m_held;
    std::mutex m_failureLock;
    std::string m_failure;
};
