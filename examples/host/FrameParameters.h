// The effects' parameters for one frame of one clip. Every clip has a look of its own (tint, contrast,
// saturation); over a clip the blur swells and settles again, the exposure breathes and the vignette
// closes in.
#pragma once

#include "BlurParameters.h"
#include "GradeParameters.h"

struct FrameParameters
{
    BlurParameters blur;
    GradeParameters grade;

    static FrameParameters For(int nClip, int nFrame, int nFrames);
};
