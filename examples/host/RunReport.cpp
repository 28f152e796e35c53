// The summary.
#include "RunReport.h"

#include "FrameStatistics.h"
#include "HostText.h"

#include <cstdio>

namespace
{
// A figure in milliseconds, or "-" for none.
std::string Milliseconds(double fMilliseconds)
{
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%.2f", fMilliseconds);
    // The buffer is copied into the returned string, so it does not matter that it ends with this
    // call. A negative figure has been formatted by then too, but is replaced by the dash.
    return fMilliseconds >= 0.0 ? szText : "-";
}

// Serves both a single clip's row and the row over all clips. The clips come as separate lists
// because the spread treats each clip's first frame apart from its others; in one joined list,
// only the very first frame could be told from the rest.
void PrintClipRow(const char* pszClip, const char* pszKind, const std::vector<std::vector<FrameTimes>>& clips)
{
    const FrameSpread spread = SpreadOf(clips);
    // The means do not tell first frames from later ones, so here the clips are joined. A clip
    // with more frames therefore weighs more in the row over all clips.
    std::vector<FrameTimes> frames;
    for (const std::vector<FrameTimes>& clip : clips)
        frames.insert(frames.end(), clip.begin(), clip.end());
    std::printf("%-6s %-16s %6d %8s %8s %8s %9s %9s %9s %9s\n", pszClip, pszKind, static_cast<int>(frames.size()),
                Milliseconds(spread.fFirst).c_str(), Milliseconds(spread.fMedian).c_str(),
                Milliseconds(spread.fPercentile95).c_str(),
                Milliseconds(MeanOf(frames, &FrameTimes::fRenderMilliseconds)).c_str(),
                Milliseconds(MeanOf(frames, &FrameTimes::fReadBackMilliseconds)).c_str(),
                Milliseconds(MeanOf(frames, &FrameTimes::fWriterWaitMilliseconds)).c_str(),
                Milliseconds(MeanOf(frames, &FrameTimes::fWriteMilliseconds)).c_str());
}

// Prints a row per clip, the row over all of them, the legend and then the clips that stopped
// early. clips[i] and the log's clip i must be the same clip, as the two are matched by index
// alone.
void PrintClips(const std::vector<ClipResult>& clips, const FrameLog& log, int nFramesPerClip)
{
    // The group headings are right-aligned over their columns: 26 is three columns of 8 with two
    // blanks between them, 39 is four of 9 with three. A changed column width in the rows needs
    // the same change here.
    std::printf("\n%-6s %-16s %6s %26s %39s\n", "", "", "", "frame time, ms", "mean per frame, ms");
    std::printf("%-6s %-16s %6s %8s %8s %8s %9s %9s %9s %9s\n", "clip", "context", "frames", "first", "median", "p95",
                "render", "read-back", "waiting", "write");
    // Each clip's times are fetched from the log once and kept, so that the last row is worked out
    // from the same figures as the rows above it.
    std::vector<std::vector<FrameTimes>> all;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        all.push_back(log.TimesOf(static_cast<int>(i)));
        PrintClipRow(std::to_string(i).c_str(), clips[i].sContextKind.c_str(), {all.back()});
    }
    PrintClipRow("all", "", all);
    std::printf("frame time: the clip's thread from a frame's start to its hand-over to the writers (first: the\n"
                "first frame, for all the mean of the clips'; median and 95th percentile of the others); render: the\n"
                "source texture and the effects' calls; read-back: DumpTexture; waiting: for room in the writers'\n"
                "queue; write: a writer thread's time on the frame's PNG file\n");
    // How far a clip came is taken from the log, the reason from its result. Clips with an empty
    // sFailure get no line.
    for (size_t i = 0; i < clips.size(); ++i)
        if (!clips[i].sFailure.empty())
            std::printf("clip %d stopped after %d of %d frames: %s\n", static_cast<int>(i),
                        log.FramesDone(static_cast<int>(i)), nFramesPerClip, clips[i].sFailure.c_str());
}

// The mean of one effect's time (a call's, or its pass's on the GPU) over the clips' first frames and
// over their others.
struct FirstAndLater
{
    // PrintEffects takes a value below zero to mean that there is no figure.
    double fFirst;
    double fLater;
};

// pTimes picks which of a frame's per-effect lists is read, the calls' or the GPU passes', so one
// loop serves both columns.
FirstAndLater EffectTimeOf(const std::vector<std::vector<FrameTimes>>& clips, size_t nEffect,
                           std::vector<double> FrameTimes::*pTimes)
{
    std::vector<double> first;
    std::vector<double> later;
    // A frame whose list has no entry for this effect is passed over instead of being read beyond
    // its end. If no frame has GPU times, both lists stay empty. Two clips of three frames with
    // full lists put two values into first and four into later.
    for (const std::vector<FrameTimes>& frames : clips)
        for (size_t nFrame = 0; nFrame < frames.size(); ++nFrame)
            if (nEffect < (frames[nFrame].*pTimes).size())
                (nFrame == 0 ? first : later).push_back((frames[nFrame].*pTimes)[nEffect]);
    return {MeanOf(first), MeanOf(later)};
}

void PrintEffects(const std::vector<ClipResult>& clips, const FrameLog& log, const std::vector<std::string>& effectNames)
{
    // Gathered once before the loop, as every effect goes through all clips' frames twice, for its
    // calls and for its GPU passes.
    std::vector<std::vector<FrameTimes>> all;
    for (size_t i = 0; i < clips.size(); ++i)
        all.push_back(log.TimesOf(static_cast<int>(i)));
    std::printf("\n%-20s %25s %25s\n", "", "call, ms", "GPU pass, ms");
    std::printf("%-20s %12s %12s %12s %12s\n", "effect", "first", "later", "first", "later");
    // Becomes true as soon as one effect has a GPU figure and then stays so. It chooses the
    // legend's wording, which is why the legend comes after the loop.
    bool bTimed = false;
    for (size_t nEffect = 0; nEffect < effectNames.size(); ++nEffect)
    {
        const FirstAndLater call = EffectTimeOf(all, nEffect, &FrameTimes::effectCallMilliseconds);
        const FirstAndLater gpu = EffectTimeOf(all, nEffect, &FrameTimes::effectGpuMilliseconds);
        bTimed = bTimed || gpu.fFirst >= 0.0 || gpu.fLater >= 0.0;
        std::printf("%-20s %12s %12s %12s %12s\n", effectNames[nEffect].c_str(), Milliseconds(call.fFirst).c_str(),
                    Milliseconds(call.fLater).c_str(), Milliseconds(gpu.fFirst).c_str(), Milliseconds(gpu.fLater).c_str());
    }
    std::printf("call: the clip's thread in the effect's RenderEffect (CPU); GPU pass: %s;\n"
                "first: the clips' first frames; later: the mean of the others\n",
                bTimed ? "the GPU's time between timestamps\ntaken before and after the call (timer queries)"
                       : "none, as the driver has no timer queries");
}

// The columns have different bases: "made" and "reused" run from the start of the run to its end,
// "made after" from the reading taken after the first frames, while "idle" and "handed out" are
// the state at the end. nKind indexes the counters directly, so it must be one of the manager's
// kinds.
void PrintKind(const char* pszKind, int nKind, const CacheFigures& cache)
{
    std::printf("%-14s %8ld %8ld %12ld %8ld %12ld\n", pszKind, Since(cache.end.anMade, cache.start.anMade, nKind),
                Since(cache.end.anReused, cache.start.anReused, nKind),
                Since(cache.end.anMade, cache.afterFirstFrames.anMade, nKind), cache.end.anIdle[nKind],
                cache.end.anHandedOut[nKind]);
}

void PrintCache(const CacheFigures& cache)
{
    // The table and the budget line both draw on the reading at the end, so neither is printed
    // without it.
    if (!cache.bEndRead)
    {
        std::printf("\nthe cache's figures could not be read at the end: the thread left stuck may hold the "
                    "manager's locks\n");
        return;
    }
    std::printf("\nthe cache, as Warden.dll counts it:\n");
    std::printf("%-14s %8s %8s %12s %8s %12s\n", "", "made", "reused", "made after", "idle", "handed out");
    std::printf("%-14s %8s %8s %12s %8s %12s\n", "", "", "", "1st frames", "at end", "at end");
    // The report page's chart goes through the same kCacheKinds, so both show the same kinds in
    // the same order.
    for (const auto& kind : kCacheKinds)
        PrintKind(kind.pszName, kind.nKind, cache);
    // The charge and the budget are as they stood at the end; the evictions are those between the
    // start and the end of the run.
    std::printf("charged %lld KB of a budget of %lld KB; evicted: %ld by budget, %ld by age, %ld by context, %ld all\n",
                cache.end.nChargedKilobytes, cache.end.nBudgetKilobytes,
                Since(cache.end.anEvicted, cache.start.anEvicted, WARDEN_EVICTED_BY_BUDGET),
                Since(cache.end.anEvicted, cache.start.anEvicted, WARDEN_EVICTED_BY_AGE),
                Since(cache.end.anEvicted, cache.start.anEvicted, WARDEN_EVICTED_BY_CONTEXT),
                Since(cache.end.anEvicted, cache.start.anEvicted, WARDEN_EVICTED_ALL));
}

// "From the second frame on" says something about a clip only if it got that far. One clip that
// stopped after a single frame is enough to withhold the closing line of the summary.
bool EveryClipHadASecondFrame(const std::vector<ClipResult>& clips, const FrameLog& log)
{
    for (size_t i = 0; i < clips.size(); ++i)
        if (log.FramesDone(static_cast<int>(i)) < 2)
            return false;
    return true;
}

void PrintTiming(const std::vector<ClipResult>& clips, const FrameLog& log, const RunTiming& timing)
{
    int nFrames = 0;
    for (size_t i = 0; i < clips.size(); ++i)
        nFrames += log.FramesDone(static_cast<int>(i));
    // Frames of all clips count together against the wall time: 120 frames in 4 s are 30.0 per
    // second, however many clips shared them. Zero seconds prints 0.0 instead of dividing. The
    // line is left open here, and each branch below ends it.
    std::printf("run: %s in %.2f s, %.1f frames per second; ", Counted(nFrames, "frame").c_str(), timing.fSeconds,
                timing.fSeconds > 0.0 ? nFrames / timing.fSeconds : 0.0);
    // Tested before the file count, so that a run told not to write is told apart from one that
    // was to write but has no file to show.
    if (timing.nPngLevel < 0)
        std::printf("no PNG files written (--no-write)\n");
    else if (timing.nFilesWritten == 0)
        std::printf("no PNG files written\n");
    else
        std::printf("%s written at level %d on %d threads\n", Counted(timing.nFilesWritten, "PNG file").c_str(),
                    timing.nPngLevel, PngWriterPool::kThreads);
}
} // namespace

// Only reads what the run left behind and prints it, section by section. The clips' results and
// the log must use the same clip numbers.
void PrintSummary(const std::vector<ClipResult>& clips, const FrameLog& log, const std::vector<std::string>& effectNames,
                  int nFramesPerClip, const CacheFigures& cache, const RunTiming& timing)
{
    PrintClips(clips, log, nFramesPerClip);
    PrintEffects(clips, log, effectNames);
    PrintTiming(clips, log, timing);
    PrintCache(cache);
    for (const auto& kind : kCacheKinds)
    {
        // Counted from the reading after the first frames, so that what those frames had to make
        // does not show up. A kind with nothing made since then gets no line.
        const LONG nMadeAfter = Since(cache.end.anMade, cache.afterFirstFrames.anMade, kind.nKind);
        if (nMadeAfter > 0)
            std::printf("%ld %s were made after the first frames\n", nMadeAfter, kind.pszName);
    }
    // What the effects ask for again each frame: the textures and programs.
    if (EveryClipHadASecondFrame(clips, log) &&
        Since(cache.end.anMade, cache.afterFirstFrames.anMade, WARDEN_KIND_TEXTURES) == 0 &&
        Since(cache.end.anMade, cache.afterFirstFrames.anMade, WARDEN_KIND_PROGRAMS) == 0)
        std::printf("from the second frame on, the cache served every texture and program\n");
}
