// frames.csv as the example host writes it: one row per frame with the parameters the host passed
// and what the frame took from the manager.
#pragma once

#include "BlurParameters.h"
#include "EffectPlugin.h"
#include "GradeParameters.h"

#include <string>
#include <vector>

struct FrameRow
{
    int nClip;
    int nFrame;
    BlurParameters blur;
    GradeParameters grade;
    EffectCounts counts;
};

// The rows in file order; false when the file cannot be read or a row lacks a column of the header.
bool ReadFrameTable(const std::string& sPath, std::vector<FrameRow>& rows);
