// The trace: slices of several threads nested as they began, counts merged into running totals, the
// room shared by threads with what does not fit counted as dropped, and log scopes traced under the
// DynamicTrace switch alone.
#include "log/LogScope.h"
#include "support/RecordedTimeline.h"
#include "support/ScopedDynamicLog.h"
#include "support/ScopedDynamicTrace.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Each slice of a round begins within the clock's tick of its parent often enough that a parent
// written after its child would show as an overlap.
void RecordRounds(TraceRecorder& recorder, int nRounds)
{
    for (int i = 0; i < nRounds; ++i)
    {
        TraceRecorder::Event* pOuter = recorder.BeginSlice("outer");
        TraceRecorder::Event* pInner = recorder.BeginSlice("inner");
        recorder.Count(TraceRecorder::CACHE_HITS);
        TraceRecorder::EndSlice(pInner);
        TraceRecorder::Event* pSecond = recorder.BeginSlice("second \"inner\"");
        recorder.Count(TraceRecorder::CACHE_MISSES);
        recorder.Count(TraceRecorder::CACHE_HITS);
        TraceRecorder::EndSlice(pSecond);
        TraceRecorder::EndSlice(pOuter);
    }
    // As a scope that a fault jumped over leaves it.
    recorder.BeginSlice("never ended");
}
} // namespace

TEST(TraceRecorderTest, SlicesOfEveryThreadNestAndCountsAddUpInTimeOrder)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    TraceRecorder recorder;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&recorder] { RecordRounds(recorder, kRounds); });
    for (std::thread& thread : threads)
        thread.join();

    TraceTimeline timeline = RecordedTimeline(recorder);
    EXPECT_EQ(timeline.threads.size(), static_cast<size_t>(kThreads));
    for (const auto& thread : timeline.threads)
        EXPECT_EQ(NestingProblem(thread.second), "") << "thread " << thread.first;
    EXPECT_EQ(timeline.SlicesNamed("outer"), kThreads * kRounds);
    EXPECT_EQ(timeline.SlicesNamed("second \"inner\""), kThreads * kRounds);
    EXPECT_EQ(timeline.SlicesNamed("never ended"), 0);
    EXPECT_EQ(timeline.dDropped, 0.0);

    // From zero at the start, one up at each count of any thread.
    const struct
    {
        const char* pszCounter;
        int nTotal;
    } totals[] = {{"cache hits", 2 * kThreads * kRounds}, {"cache misses", kThreads * kRounds}, {"cache evictions", 0}};
    for (const auto& total : totals)
    {
        SCOPED_TRACE(total.pszCounter);
        const std::vector<double>& values = timeline.counters[total.pszCounter];
        ASSERT_EQ(values.size(), static_cast<size_t>(total.nTotal + 1));
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], static_cast<double>(i));
    }
}

TEST(TraceRecorderTest, EventsBeyondTheRoomAreDroppedAndCountedInTheFile)
{
    constexpr int kRoom = TraceRecorder::kChunkEvents;
    const struct
    {
        UINT nChunks;
        int nFirstThreadEvents;
        int nSecondThreadEvents;
        int nDropped;
    } cases[] = {
        {1, kRoom, 0, 0},
        {1, kRoom + 6, 3, 6 + 3},   // the second thread finds no room for a buffer of its own
        {2, kRoom + 6, 3, 3},       // the first took the second buffer
        {3, 2 * kRoom + 1, 1, 1},
        {3, kRoom + 6, 3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nChunks) + " buffers, " + std::to_string(c.nFirstThreadEvents) + " then " +
                     std::to_string(c.nSecondThreadEvents) + " events");
        TraceRecorder recorder(c.nChunks);
        for (int nEvents : {c.nFirstThreadEvents, c.nSecondThreadEvents})
            std::thread([&recorder, nEvents] {
                for (int i = 0; i < nEvents; ++i)
                    if (TraceRecorder::Event* pSlice = recorder.BeginSlice("slice"))
                        TraceRecorder::EndSlice(pSlice);
            }).join();
        const TraceTimeline timeline = RecordedTimeline(recorder);
        EXPECT_EQ(timeline.dDropped, c.nDropped);
        EXPECT_EQ(timeline.SlicesNamed("slice"), c.nFirstThreadEvents + c.nSecondThreadEvents - c.nDropped);
    }
}

// A scope is a slice of the library's recorder whenever the trace switch is on, whatever the log's;
// opening one leaves the caller's last error as it was, which a scope opened to report a failure reads.
TEST(TraceRecorderTest, LogScopesAreSlicesWhileTheTraceIsOnWhateverTheLog)
{
    int nTraced = 0;
    for (bool bLog : {false, true})
        for (bool bTrace : {false, true})
        {
            SCOPED_TRACE(std::string("log ") + (bLog ? "on" : "off") + ", trace " + (bTrace ? "on" : "off"));
            const ScopedDynamicLog log(bLog);
            const ScopedDynamicTrace trace(bTrace);
            LogScope outer("TraceRecorderTest::Outer");
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            {
                LogScope inner("TraceRecorderTest::Inner");
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT));
            }
            nTraced += bTrace;
        }
    const TraceTimeline timeline = RecordedTimeline(g_traceRecorder);
    EXPECT_EQ(timeline.SlicesNamed("TraceRecorderTest::Outer"), nTraced);
    EXPECT_EQ(timeline.SlicesNamed("TraceRecorderTest::Inner"), nTraced);
    for (const auto& thread : timeline.threads)
        EXPECT_EQ(NestingProblem(thread.second), "") << "thread " << thread.first;
}
