// The cost of contexts that came and went, through Warden.dll loaded as a plug-in loads it: host
// contexts made one after another, each lent through the external-context operations (or, in the
// second run, named to GetSharedContext), used with a texture and a buffer, given back and deleted,
// while the plug-in keeps its manager. After 10 and after 3,000 of them, the time of a statistics answer
// plus a clear of every context (the best of five rounds), and the memory each context past the first
// 500 left committed. Run on real GL: scripts/bench.
#include "HiddenGLWindow.h"
#include "PixelFormatCode.h"
#include "Stopwatch.h"
#include "support/CommittedMemory.h"
#include "support/WardenLibrary.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{
constexpr int kFew = 10;
constexpr int kMany = 3000;
constexpr int kSettled = 500;
constexpr int kRounds = 5;
constexpr int kPassesPerRound = 200;
constexpr double kMostRatio = 1.2;
constexpr double kMostBytesPerContext = 1024;

class ContextChurn
{
public:
    ContextChurn(IResourceWardenExternalContext& warden, IResourceWardenStatistics& statistics, HDC hHostDC)
        : m_warden(warden), m_statistics(statistics), m_hHostDC(hHostDC)
    {
    }

    // One host context made, used, given back and deleted; false when a step failed.
    bool Turn(bool bNamed)
    {
        const GLContext host(wglCreateContext(m_hHostDC), m_hHostDC);
        if (!host.GetRC())
            return false;
        const bool bDone = bNamed ? NamedTurn(host) : LentTurn(host);
        wglMakeCurrent(nullptr, nullptr);
        return wglDeleteContext(host.GetRC()) && bDone;
    }

    // Microseconds of one statistics answer and one clear of every context, the best of kRounds rounds.
    double PassMicroseconds()
    {
        double dBest = std::numeric_limits<double>::max();
        for (int nRound = 0; nRound < kRounds; ++nRound)
        {
            const Stopwatch watch;
            for (int i = 0; i < kPassesPerRound; ++i)
            {
                ResourceWardenStatistics statistics = {};
                m_statistics.GetStatistics(&statistics);
                m_warden.ClearUnusedResourcesFromCache(nullptr, 0xFF);
            }
            dBest = std::min(dBest, watch.Seconds() * 1e6 / kPassesPerRound);
        }
        return dBest;
    }

private:
    bool UseObjectsOn(IGLContext* pContext)
    {
        TextureHandle texture = m_warden.CreateTexture(pContext, "churn", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr);
        IGLBuffer2* pBuffer = m_warden.CreateBuffer(pContext, "churn", 4096, GL_STATIC_DRAW_ARB, 0, nullptr);
        const bool bMade = texture.pTexture && pBuffer;
        m_warden.ReleaseTexture(&texture);
        return m_warden.ReleaseBuffer(pBuffer) && bMade;
    }

    bool NamedTurn(const GLContext& host)
    {
        IGLContext* pShared = m_warden.GetSharedContext(GLContext(host.GetRC(), nullptr));
        if (!pShared)
            return false;
        const bool bUsed = pShared->MakeCurrent() && UseObjectsOn(pShared);
        m_warden.ReleaseSharedContext(pShared);
        return bUsed;
    }

    bool LentTurn(const GLContext& host)
    {
        if (!m_warden.StartUsingExternalContext(host))
            return false;
        IGLContext* pExternal = m_warden.GetExternalContext(host);
        const bool bUsed = pExternal && UseObjectsOn(pExternal);
        if (pExternal)
            m_warden.ReleaseExternalContext(pExternal);
        return m_warden.FinishUsingExternalContext(host) && bUsed;
    }

    IResourceWardenExternalContext& m_warden;
    IResourceWardenStatistics& m_statistics;
    HDC m_hHostDC;
};

// Returns false when a turn failed.
bool Run(const char* pszRoad, bool bNamed, ContextChurn& churn)
{
    double dFew = 0;
    SIZE_T nSettledBytes = 0;
    for (int nTurn = 1; nTurn <= kMany; ++nTurn)
    {
        if (!churn.Turn(bNamed))
        {
            std::printf("%s: turn %d failed\n", pszRoad, nTurn);
            return false;
        }
        if (nTurn == kFew)
            dFew = churn.PassMicroseconds();
        if (nTurn == kSettled)
            nSettledBytes = CommittedPrivateMemory();
    }
    const double dMany = churn.PassMicroseconds();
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
    ContextChurn churn(*pWarden, *pStatistics, window.DeviceContext());
    const bool bDone = Run("lent", false, churn) && Run("named", true, churn);
    pStatistics->Release();
    pWarden->Release();
    return bDone ? 0 : 1;
}
