// Writing a recorder's trace and reading it back.
#include "support/RecordedTimeline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TraceTimeline RecordedTimeline(const TraceRecorder& recorder)
{
    const char kPath[] = "recorded_timeline.json";
    TraceTimeline timeline;
    std::string sProblem;
    // The size of kPath counts its terminating zero, so 1 is taken off. The expectations do not
    // return, so the file is removed even after a failure.
    EXPECT_TRUE(recorder.Write(std::wstring(kPath, kPath + sizeof kPath - 1).c_str()));
    EXPECT_TRUE(ReadTraceTimeline(kPath, timeline, &sProblem)) << sProblem;
    std::remove(kPath);
    return timeline;
}
