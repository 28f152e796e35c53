// The resource cache's heap allocations per hit, counted apart: the request that hands out the object
// given back before, and the give-back. Warden.dll's allocations are out of reach from outside, as it
// links a C++ runtime of its own, so this executable links the library's layers itself, makes a
// manager object of its own and counts every operator new it makes (HeapCounter). Logging is off
// unless the DynamicLog value is set. Run on real GL: scripts/bench.
#include "CacheWorkload.h"
#include "HeapCounter.h"
#include "OwnManager.h"
#include "log/DynamicLog.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int kOperations = 1000;
constexpr int kFillerSizes = 2;
const int kFillerCounts[kFillerSizes] = {10, 10000};
constexpr int kObjects = CacheWorkload::MEASURED_OBJECTS;

// Allocations per operation, of the request and of the give-back.
struct Allocations
{
    double dPerHit;
    double dPerRelease;
};

Allocations CountAllocations(CacheWorkload& workload, const CacheWorkload::Object& object, long long& nMisses)
{
    workload.Hit(object); // makes the object the first time
    workload.Hit(object);
    long long nRequest = 0, nGiveBack = 0;
    for (int i = 0; i < kOperations; ++i)
    {
        const long long nBefore = HeapCounter::Allocations();
        CacheWorkload::Lease lease = workload.Take(object);
        const long long nTaken = HeapCounter::Allocations();
        workload.Give(lease);
        nRequest += nTaken - nBefore;
        nGiveBack += HeapCounter::Allocations() - nTaken;
        nMisses += lease.bReused ? 0 : 1;
    }
    return {static_cast<double>(nRequest) / kOperations, static_cast<double>(nGiveBack) / kOperations};
}

void PrintRows(const char* pszTitle, const Allocations (&aaCounts)[kObjects][kFillerSizes],
               double Allocations::*pdFigure)
{
    std::printf("%s\n", pszTitle);
    for (int nObject = 0; nObject < kObjects; ++nObject)
    {
        std::printf("  %-30s", CacheWorkload::s_aMeasured[nObject].pszLabel);
        for (const Allocations& counts : aaCounts[nObject])
            std::printf("  %10.2f", counts.*pdFigure);
        std::printf("\n");
    }
}

double Most(const Allocations (&aaCounts)[kObjects][kFillerSizes], double Allocations::*pdFigure)
{
    double dMost = 0;
    for (const auto& aCounts : aaCounts)
        for (const Allocations& counts : aCounts)
            dMost = std::max(dMost, counts.*pdFigure);
    return dMost;
}
} // namespace

int main()
{
    OwnManager manager;
    IGLContext* pContext = manager.Context();
    if (!pContext)
        return 1;
    std::printf("\nheap allocations per operation, through a manager of this executable's own; %d operations "
                "each; logging %s\n",
                kOperations, g_bDynamicLog ? "ON (not figures to quote)" : "off");

    CacheWorkload workload(&manager.Warden(), pContext);
    Allocations aaCounts[kObjects][kFillerSizes] = {};
    double adPerNewObject[kFillerSizes] = {};
    long long nMisses = 0;
    for (int nSize = 0; nSize < kFillerSizes; ++nSize)
    {
        workload.Empty();
        const long long nBefore = HeapCounter::Allocations();
        workload.FillMixed(kFillerCounts[nSize]);
        adPerNewObject[nSize] = static_cast<double>(HeapCounter::Allocations() - nBefore) / kFillerCounts[nSize];
        for (int nObject = 0; nObject < kObjects; ++nObject)
            aaCounts[nObject][nSize] = CountAllocations(workload, CacheWorkload::s_aMeasured[nObject], nMisses);
    }
    workload.Empty();
    if (nMisses)
        std::printf("warning: %lld requests counted as hits made new objects\n", nMisses);

    std::printf("%-32s  %10s  %10s\n", "", "N=10", "N=10,000");
    PrintRows("heap allocations per hit (the request)", aaCounts, &Allocations::dPerHit);
    PrintRows("heap allocations per release (the give-back)", aaCounts, &Allocations::dPerRelease);
    // A request that makes a new object does allocate, which shows that the counter counts.
    std::printf("heap allocations per new object, for comparison\n  %-30s  %10.2f  %10.2f\n", "filler object",
                adPerNewObject[0], adPerNewObject[1]);
    // The goal is for logging off: with it on, records are written and may allocate.
    const double dPerHit = Most(aaCounts, &Allocations::dPerHit);
    const double dPerRelease = Most(aaCounts, &Allocations::dPerRelease);
    const double dMost = std::max(dPerHit, dPerRelease);
    std::printf("\ngoal\n  %-62s %10.2f  %-7s highest per hit %.2f / per give-back %.2f%s\n",
                "heap allocations per hit / give-back, logging off (goal 0 / 0)", dMost,
                dMost == 0 && !g_bDynamicLog ? "met" : "not met", dPerHit, dPerRelease,
                g_bDynamicLog ? ", but logging is on" : "");
    return 0;
}
