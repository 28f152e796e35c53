// The end of a run once its watch has an outcome. Every clip ended: the writers finish the files
// handed to them. Ctrl-C: the clips stop at their next frame and the frames still waiting for a
// writer are dropped, all within a second. A stall: it is reported, and the other clips stop and the
// writers finish what they have for a few seconds. A thread stuck in an effect (or a writer stuck in
// a call) cannot be stopped safely; what is still running then is left to the end of the process,
// which the host ends once it has written what the run has.
#pragma once

#include "FirstFrameBarrier.h"
#include "PngWriterPool.h"
#include "RunWatch.h"

struct RunEnd
{
    RunWatch::Outcome outcome; // STALLED also when the writers stalled once every clip had ended
    bool bSettled;             // every clip ended and every file handed over written or dropped
};

RunEnd EndRun(RunWatch::Outcome outcome, RunWatch& watch, FirstFrameBarrier& barrier, PngWriterPool& writer,
              int nStallSeconds);
