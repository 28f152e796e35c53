// The frame figures.
#include "FrameStatistics.h"

#include <algorithm>
#include <cmath>

namespace
{
// Nearest rank: the smallest value with at least the fraction of values at or below it.
double Percentile(std::vector<double> values, double fFraction)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    // Ten values at 0.95 give 9.5, so rank 10 and index 9, the largest; five at 0.5 give rank 3,
    // index 2. The lower bound of 1 below keeps a rank of 0 from wrapping the index.
    const size_t nRank = static_cast<size_t>(std::ceil(fFraction * static_cast<double>(values.size())));
    return values[std::max<size_t>(nRank, 1) - 1];
}
} // namespace

FrameSpread SpreadOf(const std::vector<std::vector<FrameTimes>>& clips)
{
    std::vector<double> first;
    std::vector<double> later;
    // The position within each clip decides, so a clip with a single frame adds nothing to the
    // later ones.
    for (const std::vector<FrameTimes>& frames : clips)
        for (size_t i = 0; i < frames.size(); ++i)
            (i == 0 ? first : later).push_back(frames[i].fFrameMilliseconds);
    FrameSpread spread;
    spread.fFirst = MeanOf(first);
    spread.fMedian = Percentile(later, 0.5);
    spread.fPercentile95 = Percentile(later, 0.95);
    return spread;
}

double MeanOf(const std::vector<FrameTimes>& frames, double FrameTimes::*pfTime)
{
    // Negative times mean not taken and are left out: 4, -1 and 6 average to 5.
    std::vector<double> values;
    for (const FrameTimes& frame : frames)
        if (frame.*pfTime >= 0.0)
            values.push_back(frame.*pfTime);
    return MeanOf(values);
}

double MeanOf(const std::vector<double>& values)
{
    if (values.empty())
        return -1.0;
    double fSum = 0.0;
    for (double fValue : values)
        fSum += fValue;
    return fSum / static_cast<double>(values.size());
}
