// What the host reports after a run: frames.csv with one line per frame (its parameters and what it
// took from the manager), and the summary table on stdout.
#pragma once

#include "ClipRunner.h"

#include <string>
#include <vector>

bool WriteFrameTable(const std::string& sPath, const std::vector<ClipResult>& clips);

void PrintSummary(const std::vector<ClipResult>& clips, int nFramesPerClip);
