// What the host noted about one frame of one clip: the parameters it passed to each effect and its
// time to render.
#pragma once

#include <string>
#include <vector>

struct FrameRecord
{
    int nClip = 0;
    int nFrame = 0;
    std::vector<std::vector<float>> values; // per effect of the chain, per parameter
    double fRenderMilliseconds = 0.0;       // the context's frame, from the source upload to the read-back
    std::string sFile;
};
