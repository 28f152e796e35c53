// frames.csv as the example host writes it for the chain GaussianBlur, ColourGrade: one row per frame
// with the parameters the host passed.
#pragma once

#include "BlurParameters.h"
#include "GradeParameters.h"

#include <string>
#include <vector>

struct FrameRow
{
    int nClip;
    int nFrame;
    BlurParameters blur;
    GradeParameters grade;
};

// The rows in file order; false when the file cannot be read or a row lacks a column of the header.
bool ReadFrameTable(const std::string& sPath, std::vector<FrameRow>& rows);
