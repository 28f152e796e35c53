// What the host noted about one frame of one clip: the parameters it passed to each effect, the file
// it went to and where its time went.
#pragma once

#include <string>
#include <vector>

struct FrameTimes
{
    double fFrameMilliseconds = 0.0;      // the clip's thread on the frame, from its start to the hand-over
    double fRenderMilliseconds = 0.0;     // the source texture and the effects' calls, up to the read-back
    double fReadBackMilliseconds = 0.0;   // DumpTexture of the chain's output
    double fWriterWaitMilliseconds = 0.0; // waiting for room in the PNG writers' queue
    double fWriteMilliseconds = -1.0;     // a writer's time on the file; below 0 while not written
    std::vector<double> effectCallMilliseconds; // per effect of the chain: its RenderEffect call
    std::vector<double> effectGpuMilliseconds;  // per effect: the GPU on its pass; empty without timer queries
};

struct FrameRecord
{
    int nClip = 0;
    int nFrame = 0;
    std::vector<std::vector<float>> values; // per effect of the chain, per parameter
    std::string sFile;
    FrameTimes times;
};
