// What the host reports after a run, on stdout: per clip its frames and where their time went (the
// first frame apart from the median and 95th percentile of the others; rendering, read-back, waiting
// for the writers and writing apart), per effect the time of its calls, the run's wall time, and
// what the manager's cache did, as the manager counts it.
#pragma once

#include "CacheFigures.h"
#include "ClipRunner.h"
#include "FrameLog.h"

#include <string>
#include <vector>

// How the run went as a whole.
struct RunTiming
{
    double fSeconds;
    int nPngLevel;     // -1: the frames were not written
    int nFilesWritten; // PNG files of frames
};

void PrintSummary(const std::vector<ClipResult>& clips, const FrameLog& log, const std::vector<std::string>& effectNames,
                  int nFramesPerClip, const CacheFigures& cache, const RunTiming& timing);
