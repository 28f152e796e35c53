// frames.csv as the example host writes it: one row per frame, its fields by their columns' names, and
// for the chain GaussianBlur, ColourGrade the parameters the host passed.
#pragma once

#include "BlurParameters.h"
#include "GradeParameters.h"

#include <map>
#include <string>
#include <vector>

// The rows in file order, each field under its column's name; false when the file cannot be read or
// a row has more or fewer fields than the header.
bool ReadFrameColumns(const std::string& sPath, std::vector<std::map<std::string, std::string>>& rows);

struct FrameRow
{
    int nClip;
    int nFrame;
    BlurParameters blur;
    GradeParameters grade;
};

// The rows in file order; false when the file cannot be read or a row lacks a column of the header.
bool ReadFrameTable(const std::string& sPath, std::vector<FrameRow>& rows);
