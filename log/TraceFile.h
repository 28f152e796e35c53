// TraceFile: Warden.trace.json beside Warden.log, written from a recorder as the library unloads,
// while the DynamicTrace switch is on.
#pragma once

#include "log/TraceRecorder.h"

class TraceFile
{
public:
    // The recorder must be constructed before this object and destroyed after it, as the library's
    // static objects are.
    explicit TraceFile(const TraceRecorder& recorder = g_traceRecorder);
    // Turns the switch off, so that nothing begins in the buffers that the file is written from.
    ~TraceFile();

    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

private:
    const TraceRecorder& m_recorder;
};

// The library's trace file, defined with the other singletons after g_traceRecorder and before the
// rest, so that it is written after every other singleton is gone.
extern TraceFile g_traceFile;
