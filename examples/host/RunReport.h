// What the host reports after a run: frames.csv with one line per frame (the value of every parameter
// of the chain), and the summary on stdout: the clips' times and what the manager's cache did, as the
// manager counts it.
#pragma once

#include "ClipRunner.h"

#include <string>
#include <vector>

// The manager's statistics at the start, once every clip had done its first frame, and at the end.
struct CacheFigures
{
    ResourceWardenStatistics start;
    ResourceWardenStatistics afterFirstFrames;
    ResourceWardenStatistics end;
};

// How the run went as a whole.
struct RunTiming
{
    double fSeconds;
    int nPngLevel; // -1: the frames were not written
};

// names: "Effect.parameter" for each value of a frame, in order.
bool WriteFrameTable(const std::string& sPath, const std::vector<std::string>& names,
                     const std::vector<ClipResult>& clips);

void PrintSummary(const std::vector<ClipResult>& clips, int nFramesPerClip, const CacheFigures& cache,
                  const RunTiming& timing);
