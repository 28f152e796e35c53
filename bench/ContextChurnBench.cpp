// The cost of contexts that came and went, through Warden.dll loaded as a plug-in loads it: host
// contexts made one after another, each lent through the external-context operations (or, in the
// second run, named to GetSharedContext), used with a texture and a buffer, given back and deleted,
// while the plug-in keeps its manager. After 10 and after 3,000 of them, the time of a statistics answer
// plus a clear of every context (the best of five rounds), and the memory each context past the first
// 500 left committed. Run on real GL: scripts/bench.
#include "HiddenGLWindow.h"
#include "Stopwatch.h"
#include "support/CommittedMemory.h"
#include "support/HostContextTurns.h"
#include "support/WardenLibrary.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
constexpr int kFew = 10;
constexpr int kMany = 3000;
constexpr int kSettled = 500;
constexpr int kRounds = 5;
constexpr int kPassesPerRound = 200;
constexpr double kMostRatio = 1.2;
constexpr double kMostBytesPerContext = 1024;

// Microseconds of one statistics answer and one clear of every context, the best of kRounds rounds;
// negative when the statistics were refused.
double PassMicroseconds(IResourceWardenExternalContext& warden, IResourceWardenStatistics& statistics)
{
    double dBest = std::numeric_limits<double>::max();
    for (int nRound = 0; nRound < kRounds; ++nRound)
    {
        const Stopwatch watch;
        for (int i = 0; i < kPassesPerRound; ++i)
        {
            ResourceWardenStatistics answer = {};
            answer.nStructBytes = sizeof(answer);
            if (!statistics.GetStatistics(&answer))
                return -1;
            warden.ClearUnusedResourcesFromCache(nullptr, 0xFF);
        }
        dBest = std::min(dBest, watch.Seconds() * 1e6 / kPassesPerRound);
    }
    return dBest;
}

// Returns false when a turn failed or the statistics were refused.
bool Run(const char* pszRoad, std::string (HostContextTurns::*turn)(), HostContextTurns& turns,
         IResourceWardenExternalContext& warden, IResourceWardenStatistics& statistics)
{
    double dFew = 0;
    SIZE_T nSettledBytes = 0;
    for (int nTurn = 1; nTurn <= kMany; ++nTurn)
    {
        const std::string failure = (turns.*turn)();
        if (!failure.empty())
        {
            std::printf("%s: turn %d failed: %s\n", pszRoad, nTurn, failure.c_str());
            return false;
        }
        if (nTurn == kFew)
            dFew = PassMicroseconds(warden, statistics);
        if (nTurn == kSettled)
            nSettledBytes = CommittedPrivateMemory();
    }
    const double dMany = PassMicroseconds(warden, statistics);
    if (dFew < 0 || dMany < 0)
    {
        std::printf("%s: the statistics were refused\n", pszRoad);
        return false;
    }
    const double dBytesPerContext =
        (static_cast<double>(CommittedPrivateMemory()) - static_cast<double>(nSettledBytes)) / (kMany - kSettled);
    const double dRatio = dMany / dFew;
    std::printf("%s: statistics and a clear of every context %.2f us after %d contexts, %.2f us after %d\n", pszRoad,
                dFew, kFew, dMany, kMany);
    std::printf("  %s, statistics and clear at %d contexts vs %d (goal <= %.1fx): %.2fx %s\n", pszRoad, kMany, kFew,
                kMostRatio, dRatio, dRatio <= kMostRatio ? "met" : "not met");
    std::printf("  %s, committed memory per context after the first %d (goal < %.0f bytes): %.0f bytes %s\n", pszRoad,
                kSettled, kMostBytesPerContext, dBytesPerContext,
                dBytesPerContext < kMostBytesPerContext ? "met" : "not met");
    return true;
}
} // namespace

int main()
{
    HiddenGLWindow window;
    WardenLibrary library;
    if (!window.Create() || !library.IsLoaded())
    {
        std::printf("context_churn_bench: no window or no Warden.dll\n");
        return 1;
    }
    IResourceWardenExternalContext* pWarden = library.ResourceWarden();
    IResourceWardenStatistics* pStatistics = nullptr;
    if (!pWarden || FAILED(pWarden->QueryInterface(IID_IResourceWardenStatistics, reinterpret_cast<void**>(&pStatistics))))
    {
        std::printf("context_churn_bench: no manager or no statistics\n");
        return 1;
    }
    std::printf("context_churn_bench: host contexts made, used, given back and deleted while the plug-in keeps its "
                "manager\n");
    HostContextTurns turns(*pWarden, window.DeviceContext());
    const bool bDone = Run("lent", &HostContextTurns::Lent, turns, *pWarden, *pStatistics) &&
                       Run("named", &HostContextTurns::Named, turns, *pWarden, *pStatistics);
    pStatistics->Release();
    pWarden->Release();
    return bDone ? 0 : 1;
}
