// Figures over frames' times: the first frame apart, and the median and 95th percentile of the others.
#pragma once

#include "FrameRecord.h"

#include <vector>

struct FrameSpread
{
    double fFirst = -1.0; // the mean of the clips' first frames; below 0: no frame
    double fMedian = -1.0;
    double fPercentile95 = -1.0;
};

// Of the frame times of one or more clips, each clip's frames in frame order.
FrameSpread SpreadOf(const std::vector<std::vector<FrameTimes>>& clips);

// The mean of a time over the frames that have it (>= 0); -1 when none has.
double MeanOf(const std::vector<FrameTimes>& frames, double FrameTimes::*pfTime);
double MeanOf(const std::vector<double>& values);
