// frames.csv and the summary.
#include "RunReport.h"

#include "HostText.h"

#include <cstdio>

namespace
{
// Nine significant digits give every float back exactly.
void WriteFrameLine(std::FILE* pFile, const FrameRecord& frame)
{
    std::fprintf(pFile, "%d,%d", frame.nClip, frame.nFrame);
    for (const std::vector<float>& values : frame.values)
        for (float fValue : values)
            std::fprintf(pFile, ",%.9g", fValue);
    std::fprintf(pFile, ",%s\n", frame.sFile.c_str());
}

struct ClipTotals
{
    int nFrames = 0;
    double fRenderMilliseconds = 0.0;
    double fWriteMilliseconds = 0.0;

    void Add(const ClipTotals& other)
    {
        nFrames += other.nFrames;
        fRenderMilliseconds += other.fRenderMilliseconds;
        fWriteMilliseconds += other.fWriteMilliseconds;
    }
};

ClipTotals TotalsOf(const ClipResult& clip)
{
    ClipTotals totals;
    for (const FrameRecord& frame : clip.frames)
        totals.Add({1, frame.fRenderMilliseconds, 0.0});
    totals.fWriteMilliseconds = clip.fWriteMilliseconds;
    return totals;
}

void PrintRow(const char* pszClip, const char* pszKind, const ClipTotals& totals)
{
    const double fFrames = totals.nFrames > 0 ? totals.nFrames : 1;
    std::printf("%-6s %-16s %6d %10.2f %10.2f\n", pszClip, pszKind, totals.nFrames,
                totals.fRenderMilliseconds / fFrames, totals.fWriteMilliseconds / fFrames);
}

void PrintClips(const std::vector<ClipResult>& clips, int nFramesPerClip)
{
    std::printf("\n%-6s %-16s %6s %10s %10s\n", "clip", "context", "frames", "render ms", "write ms");
    std::printf("%-6s %-16s %6s %10s %10s\n", "", "", "", "per frame", "per frame");
    ClipTotals all;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const ClipTotals totals = TotalsOf(clips[i]);
        PrintRow(std::to_string(i).c_str(), clips[i].sContextKind.c_str(), totals);
        all.Add(totals);
    }
    PrintRow("all", "", all);
    for (size_t i = 0; i < clips.size(); ++i)
        if (!clips[i].sFailure.empty())
            std::printf("clip %d stopped after %d of %d frames: %s\n", static_cast<int>(i),
                        static_cast<int>(clips[i].frames.size()), nFramesPerClip, clips[i].sFailure.c_str());
}

LONG Since(const LONG* anNow, const LONG* anThen, int nKind)
{
    return anNow[nKind] - anThen[nKind];
}

const struct
{
    const char* pszName;
    int nKind;
} kKinds[] = {{"textures", WARDEN_KIND_TEXTURES},
              {"programs", WARDEN_KIND_PROGRAMS},
              {"framebuffers", WARDEN_KIND_FRAMEBUFFERS},
              {"renderbuffers", WARDEN_KIND_RENDERBUFFERS}};

void PrintKind(const char* pszKind, int nKind, const CacheFigures& cache)
{
    std::printf("%-14s %8ld %8ld %12ld %8ld %12ld\n", pszKind, Since(cache.end.anMade, cache.start.anMade, nKind),
                Since(cache.end.anReused, cache.start.anReused, nKind),
                Since(cache.end.anMade, cache.afterFirstFrames.anMade, nKind), cache.end.anIdle[nKind],
                cache.end.anHandedOut[nKind]);
}

void PrintCache(const CacheFigures& cache)
{
    std::printf("\nthe cache, as Warden.dll counts it:\n");
    std::printf("%-14s %8s %8s %12s %8s %12s\n", "", "made", "reused", "made after", "idle", "handed out");
    std::printf("%-14s %8s %8s %12s %8s %12s\n", "", "", "", "1st frames", "at end", "at end");
    for (const auto& kind : kKinds)
        PrintKind(kind.pszName, kind.nKind, cache);
    std::printf("charged %lld KB of a budget of %lld KB; evicted: %ld by budget, %ld by age, %ld by context, %ld all\n",
                cache.end.nChargedKilobytes, cache.end.nBudgetKilobytes,
                Since(cache.end.anEvicted, cache.start.anEvicted, WARDEN_EVICTED_BY_BUDGET),
                Since(cache.end.anEvicted, cache.start.anEvicted, WARDEN_EVICTED_BY_AGE),
                Since(cache.end.anEvicted, cache.start.anEvicted, WARDEN_EVICTED_BY_CONTEXT),
                Since(cache.end.anEvicted, cache.start.anEvicted, WARDEN_EVICTED_ALL));
}

bool EveryClipHadASecondFrame(const std::vector<ClipResult>& clips)
{
    for (const ClipResult& clip : clips)
        if (clip.frames.size() < 2)
            return false;
    return true;
}

void PrintTiming(const std::vector<ClipResult>& clips, const RunTiming& timing)
{
    size_t nFrames = 0;
    for (const ClipResult& clip : clips)
        nFrames += clip.frames.size();
    std::printf("run: %s in %.2f s, %.1f frames per second; ", Counted(nFrames, "frame").c_str(), timing.fSeconds,
                timing.fSeconds > 0.0 ? nFrames / timing.fSeconds : 0.0);
    if (timing.nPngLevel < 0)
        std::printf("no PNG files written (--no-write)\n");
    else
        std::printf("PNG files written at level %d on %d threads\n", timing.nPngLevel, PngWriterPool::kThreads);
}
} // namespace

bool WriteFrameTable(const std::string& sPath, const std::vector<std::string>& names,
                     const std::vector<ClipResult>& clips)
{
    std::FILE* pFile = std::fopen(sPath.c_str(), "w");
    if (!pFile)
        return false;
    std::fputs("clip,frame", pFile);
    for (const std::string& sName : names)
        std::fprintf(pFile, ",%s", sName.c_str());
    std::fputs(",file\n", pFile);
    for (const ClipResult& clip : clips)
        for (const FrameRecord& frame : clip.frames)
            WriteFrameLine(pFile, frame);
    return std::fclose(pFile) == 0;
}

void PrintSummary(const std::vector<ClipResult>& clips, int nFramesPerClip, const CacheFigures& cache,
                  const RunTiming& timing)
{
    PrintClips(clips, nFramesPerClip);
    PrintTiming(clips, timing);
    PrintCache(cache);
    for (const auto& kind : kKinds)
    {
        const LONG nMadeAfter = Since(cache.end.anMade, cache.afterFirstFrames.anMade, kind.nKind);
        if (nMadeAfter > 0)
            std::printf("%ld %s were made after the first frames\n", nMadeAfter, kind.pszName);
    }
    // What the effects ask for again each frame: the textures and programs.
    if (EveryClipHadASecondFrame(clips) &&
        Since(cache.end.anMade, cache.afterFirstFrames.anMade, WARDEN_KIND_TEXTURES) == 0 &&
        Since(cache.end.anMade, cache.afterFirstFrames.anMade, WARDEN_KIND_PROGRAMS) == 0)
        std::printf("from the second frame on, the cache served every texture and program\n");
}
