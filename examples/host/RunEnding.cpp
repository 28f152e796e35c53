// Ending a run.
#include "RunEnding.h"

#include <cstdio>
#include <string>

namespace
{
// Ctrl-C ends the run within a second: this long for the clips to end their frames, then the rest
// of the second for the writers to end the files they are writing.
const std::chrono::milliseconds kInterruptedClips(500);
const std::chrono::milliseconds kInterrupted(900);
// After a stall, for the other clips to end their frames and the writers to write what they have.
const std::chrono::seconds kAfterAStallClips(2);
const std::chrono::seconds kAfterAStall(5);

RunEnd EndInterrupted(RunWatch& watch, FirstFrameBarrier& barrier, PngWriterPool& writer,
                      std::chrono::milliseconds idleLimit)
{
    const auto start = std::chrono::steady_clock::now();
    std::fprintf(stderr, "example_host: interrupted: the clips stop at their next frame, and the frames still waiting "
                         "for a writer are dropped; what the run has is written\n");
    barrier.Release();
    const bool bEnded = watch.StopAndWait("stopped: the run was interrupted", start + kInterruptedClips);
    writer.Abandon();
    const bool bWritten = writer.Finish(idleLimit, start + kInterrupted);
    return {RunWatch::INTERRUPTED, bEnded && bWritten};
}

RunEnd EndStalled(RunWatch& watch, FirstFrameBarrier& barrier, PngWriterPool& writer,
                  std::chrono::milliseconds idleLimit)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string sReport = watch.StallReport();
    std::fprintf(stderr, "example_host: %s. A thread stuck there cannot be stopped safely: the host writes what the run "
                         "has and ends the process.\n",
                 sReport.c_str());
    barrier.Release();
    watch.StopAndWait("stopped: clip " + std::to_string(watch.StalledClip()) + " stalled", start + kAfterAStallClips);
    writer.Finish(idleLimit, start + kAfterAStall);
    return {RunWatch::STALLED, false};
}
} // namespace

RunEnd EndRun(RunWatch::Outcome outcome, RunWatch& watch, FirstFrameBarrier& barrier, PngWriterPool& writer,
              int nStallSeconds)
{
    const std::chrono::milliseconds idleLimit(1000LL * nStallSeconds);
    if (outcome == RunWatch::INTERRUPTED)
        return EndInterrupted(watch, barrier, writer, idleLimit);
    if (outcome == RunWatch::STALLED)
        return EndStalled(watch, barrier, writer, idleLimit);
    if (writer.Finish(idleLimit))
        return {RunWatch::ALL_ENDED, true};
    std::fprintf(stderr, "example_host: the PNG writers have begun or ended no file for %d s. A thread stuck in a call "
                         "cannot be stopped safely: the host writes what the run has and ends the process.\n",
                 nStallSeconds);
    return {RunWatch::STALLED, false};
}
