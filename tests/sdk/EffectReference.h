// The example effects worked out on the CPU, in double precision, from their descriptions in
// examples/plugins: what GaussianBlur and ColourGrade should write for an image and parameters.
#pragma once

#include "BlurParameters.h"
#include "GradeParameters.h"
#include "RgbaImage.h"

// Both passes, with the rows stored as bytes only at the end, as the effect stores its float
// intermediate.
RgbaImage ReferenceBlur(const RgbaImage& source, const BlurParameters& blur);

RgbaImage ReferenceGrade(const RgbaImage& source, const GradeParameters& grade);
