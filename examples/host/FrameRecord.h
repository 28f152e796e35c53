// What the host noted about one frame of one clip: the parameters it passed, what the frame took from
// the manager (the host's source texture and the effects' objects together), and its times.
#pragma once

#include "EffectPlugin.h"
#include "FrameParameters.h"

#include <string>

struct FrameRecord
{
    int nClip = 0;
    int nFrame = 0;
    FrameParameters parameters = {};
    EffectCounts counts = {};
    double fRenderMilliseconds = 0.0; // the context's frame, from the source upload to the read-back
    double fWriteMilliseconds = 0.0;  // the PNG file
    std::string sFile;
};
