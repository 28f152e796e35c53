// A recorder's trace written to a file where the test runs and read back, for the tests of what the
// library traces.
#pragma once

#include "log/TraceRecorder.h"
#include "support/TraceTimeline.h"

// Fails the calling test when the file cannot be written or is not a trace (see ReadTraceTimeline).
TraceTimeline RecordedTimeline(const TraceRecorder& recorder);
