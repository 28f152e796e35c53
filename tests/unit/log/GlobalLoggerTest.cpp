// GlobalLogger: line layout, level lists, scope paths per thread, and its guarantees to plug-ins.
#include "log/GlobalLogger.h"

#include "support/ScopedDynamicLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <streambuf>
#include <thread>
#include <vector>

namespace
{
const char* const kStartedPattern = R"(LOGGING STARTED \[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d\d\d\])";

// Splits at every newline, so a value that itself contains one spreads its record over two
// entries. The newline that ends the text adds no empty entry.
std::vector<std::string> Lines(const std::ostringstream& stream)
{
    std::vector<std::string> lines;
    std::istringstream in(stream.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines after the "LOGGING STARTED" line that AddStream writes.
std::vector<std::string> Records(const std::ostringstream& stream)
{
    std::vector<std::string> lines = Lines(stream);
    // An empty stream is reported as a failure here, and the check below then avoids calling
    // front() on an empty vector.
    EXPECT_FALSE(lines.empty());
    if (!lines.empty())
    {
        EXPECT_TRUE(std::regex_match(lines.front(), std::regex(kStartedPattern))) << lines.front();
        lines.erase(lines.begin());
    }
    return lines;
}

// The calling thread's id as a log line shows it: lower-case hex without prefix or leading zeros.
std::string ThreadIdText()
{
    char sz[24];
    std::snprintf(sz, sizeof sz, "%llx", static_cast<unsigned long long>(GetCurrentThreadId()));
    return sz;
}

// UTC, as in the log lines. The fields are zero-padded to a fixed width, so comparing two such
// texts as strings orders them by time within a day.
std::string NowText()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    char sz[16];
    std::snprintf(sz, sizeof sz, "%02d:%02d:%02d.%03d", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return sz;
}

class GlobalLoggerTest : public testing::Test
{
protected:
    // Registered streams keep the log file closed; the switch is off so nothing opens it anyway.
    ScopedDynamicLog m_switch{false};
    // Declared after m_switch, so it is built once the switch is off and destroyed before the
    // switch object.
    GlobalLogger m_logger;
    std::ostringstream m_out;

    // Logs a record of one Text pair and passes on the result of Log.
    bool LogText(int nLevel, const char* pszText)
    {
        const int key = LOG_KEY_TEXT;
        return m_logger.Log(nLevel, &key, &pszText, 1);
    }
};

TEST_F(GlobalLoggerTest, LineLayoutCarriesLevelThreadUtcTimeScopesAndRecord)
{
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    m_logger.EnterScope("GLContextHolder::Initialize");
    m_logger.EnterScope("ARBHelper::Update");
    const int keys[] = {LOG_KEY_TEXT, LOG_KEY_SRCFILE};
    const char* values[] = {"ARB_shader_objects is not supported", "common/openglhelpers/ARBHelper.cpp#261"};
    // The clock is read on both sides of the call, so the time in the line must lie between the
    // two readings, whatever the test's speed.
    const std::string before = NowText();
    ASSERT_TRUE(m_logger.Log(LOG_WARNING, keys, values, 2));
    const std::string after = NowText();

    const std::vector<std::string> records = Records(m_out);
    ASSERT_EQ(records.size(), 1u);
    std::smatch match;
    // Every open scope appears from the outermost inwards as its name with "()", joined by "::"
    // and closed by ":". The two captures are the thread id and the time.
    ASSERT_TRUE(std::regex_match(records[0], match,
                                 std::regex(R"(WARNING:\[([0-9a-f]+) : (\d\d:\d\d:\d\d\.\d\d\d)\] )"
                                            R"(GLContextHolder::Initialize\(\)::ARBHelper::Update\(\): )"
                                            R"(Text = 'ARB_shader_objects is not supported'; )"
                                            R"(SrcFile = 'common/openglhelpers/ARBHelper.cpp#261')")))
        << records[0];
    EXPECT_EQ(match[1], ThreadIdText());
    EXPECT_LE(before, match[2].str());
    EXPECT_LE(match[2].str(), after);
}

TEST_F(GlobalLoggerTest, NoScopeGivesAnEmptyPath)
{
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    ASSERT_TRUE(LogText(LOG_INFO, "frame done"));
    const std::vector<std::string> records = Records(m_out);
    ASSERT_EQ(records.size(), 1u);
    // The level is padded to eight characters, the length of "WARNING:", so the brackets of all
    // levels line up. Without a scope only the colon of the path remains.
    EXPECT_TRUE(std::regex_match(records[0], std::regex(R"(INFO:   \[[0-9a-f]+ : [0-9:.]{12}\] : Text = 'frame done')")))
        << records[0];
}

TEST_F(GlobalLoggerTest, RecordReachesTheListsUpToItsLevel)
{
    struct Case
    {
        int nLevel;
        const char* pszPrefix;
        size_t nExpected[3];
    };
    // nExpected[i] is the number of records in the list of level i. A warning, level 1, reaches
    // lists 0 and 1 but not 2; level -1 is below every list, yet Log still succeeds.
    const Case cases[] = {
        {LOG_INFO, "INFO:   [", {1, 0, 0}},
        {LOG_WARNING, "WARNING:[", {1, 1, 0}},
        {LOG_ERROR, "ERROR:  [", {1, 1, 1}},
        {7, "ERROR:  [", {1, 1, 1}},  // above the top level: written as an error, never past the lists
        {-1, nullptr, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nLevel);
        // A new logger for each case keeps the streams and counts of one case out of the next.
        GlobalLogger logger;
        std::ostringstream streams[3];
        for (int nList = 0; nList < 3; ++nList)
            ASSERT_TRUE(logger.AddStream(&streams[nList], nList));
        const int key = LOG_KEY_TEXT;
        const char* value = "x";
        EXPECT_TRUE(logger.Log(c.nLevel, &key, &value, 1));
        for (int nList = 0; nList < 3; ++nList)
        {
            const std::vector<std::string> records = Records(streams[nList]);
            // Stops the case on a wrong count, so the null prefix of level -1 is never used: its
            // lists must be empty to get past this line.
            ASSERT_EQ(records.size(), c.nExpected[nList]) << "list " << nList;
            for (const std::string& record : records)
                EXPECT_EQ(record.rfind(c.pszPrefix, 0), 0u) << record;
        }
    }
}

TEST_F(GlobalLoggerTest, AddStreamRefusesNullOutOfRangeAndRepeatsAtOneLevel)
{
    EXPECT_FALSE(m_logger.AddStream(nullptr, LOG_INFO));
    EXPECT_FALSE(m_logger.AddStream(&m_out, -1));
    EXPECT_FALSE(m_logger.AddStream(&m_out, 3));
    // A refused stream is not even given the "LOGGING STARTED" line.
    EXPECT_TRUE(m_out.str().empty());

    EXPECT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    EXPECT_FALSE(m_logger.AddStream(&m_out, LOG_INFO));
    ASSERT_TRUE(LogText(LOG_ERROR, "once"));
    EXPECT_EQ(Records(m_out).size(), 1u);  // one "LOGGING STARTED" line, one record
}

TEST_F(GlobalLoggerTest, StreamAtTwoLevelsGetsHigherRecordsTwice)
{
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_ERROR));
    ASSERT_TRUE(LogText(LOG_ERROR, "twice"));
    ASSERT_TRUE(LogText(LOG_INFO, "once"));
    const std::vector<std::string> lines = Lines(m_out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kStartedPattern)));
    EXPECT_EQ(lines[2], lines[3]);
    EXPECT_NE(lines[2].find("'twice'"), std::string::npos);
    EXPECT_NE(lines[4].find("'once'"), std::string::npos);
}

TEST_F(GlobalLoggerTest, RemoveStreamTakesTheLowestListOnly)
{
    std::ostringstream other;
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    ASSERT_TRUE(m_logger.AddStream(&other, LOG_INFO));
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_ERROR));

    // Takes m_out off the info list and leaves it on the error list; the other stream on the info
    // list is not touched.
    EXPECT_TRUE(m_logger.RemoveStream(&m_out));
    ASSERT_TRUE(LogText(LOG_INFO, "info"));
    ASSERT_TRUE(LogText(LOG_ERROR, "error"));
    const std::vector<std::string> lines = Lines(m_out);
    ASSERT_EQ(lines.size(), 3u);  // two "LOGGING STARTED" lines and the error from list 2
    EXPECT_NE(lines[2].find("'error'"), std::string::npos);
    EXPECT_EQ(Records(other).size(), 2u);

    // This call takes the remaining entry at the error level, so the next finds nothing to remove
    // and returns false.
    EXPECT_TRUE(m_logger.RemoveStream(&m_out));
    EXPECT_FALSE(m_logger.RemoveStream(&m_out));
    EXPECT_FALSE(m_logger.RemoveStream(nullptr));
    ASSERT_TRUE(LogText(LOG_ERROR, "gone"));
    EXPECT_EQ(Lines(m_out).size(), 3u);
}

TEST_F(GlobalLoggerTest, RecordTextNamesKeysAndKeepsValuesUnchanged)
{
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    // The keys 7 and -1 have no name and are written as "Unknown" instead of being dropped or
    // refusing the record.
    const int keys[] = {LOG_KEY_TEXT, LOG_KEY_SRCFILE, LOG_KEY_TIMESTAMP, LOG_KEY_GLCONTEXT, 7, -1};
    const char* values[] = {"it's", "a\nb", "", "0x10", "seven", "minus"};
    ASSERT_TRUE(m_logger.Log(LOG_INFO, keys, values, 6));
    // The whole text is searched, not its lines, because the newline in the second value is
    // written as it is and splits the record. The quote in the first value is not escaped either.
    const std::string text = m_out.str();
    EXPECT_NE(text.find(": Text = 'it's'; SrcFile = 'a\nb'; Timestamp = ''; GLContext = '0x10'; "
                        "Unknown = 'seven'; Unknown = 'minus'\n"),
              std::string::npos)
        << text;
}

TEST_F(GlobalLoggerTest, LogWithoutValuesWritesNothingAndFails)
{
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    const int key = LOG_KEY_TEXT;
    const char* value = "x";
    // A count of zero or below, or a null array, refuses the record before anything is written, so
    // only the start line is in the stream.
    EXPECT_FALSE(m_logger.Log(LOG_ERROR, &key, &value, 0));
    EXPECT_FALSE(m_logger.Log(LOG_ERROR, &key, &value, -1));
    EXPECT_FALSE(m_logger.Log(LOG_ERROR, nullptr, &value, 1));
    EXPECT_FALSE(m_logger.Log(LOG_ERROR, &key, nullptr, 1));
    EXPECT_TRUE(Records(m_out).empty());
}

TEST_F(GlobalLoggerTest, ScopesStackPerThread)
{
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    EXPECT_TRUE(m_logger.EnterScope("A"));
    EXPECT_TRUE(m_logger.EnterScope("B"));
    LogText(LOG_INFO, "ab");

    std::thread other([this] {
        // Scopes A and B are still open on the main thread, but this thread starts with an empty
        // path.
        LogText(LOG_INFO, "other");
        m_logger.EnterScope("T");
        LogText(LOG_INFO, "other in T");
        EXPECT_TRUE(m_logger.LeaveScope());
        // With no scope open on the calling thread there is nothing to leave, and the call says so
        // instead of touching another thread's scopes.
        EXPECT_FALSE(m_logger.LeaveScope());
    });
    // Joining before the main thread goes on fixes the order of the five records compared below.
    other.join();

    EXPECT_TRUE(m_logger.LeaveScope());
    LogText(LOG_INFO, "a");
    EXPECT_TRUE(m_logger.LeaveScope());
    LogText(LOG_INFO, "none");
    EXPECT_FALSE(m_logger.LeaveScope());

    const std::vector<std::string> records = Records(m_out);
    ASSERT_EQ(records.size(), 5u);
    const char* const expectedTails[] = {
        "] A()::B(): Text = 'ab'", "] : Text = 'other'", "] T(): Text = 'other in T'", "] A(): Text = 'a'",
        "] : Text = 'none'"};
    for (size_t i = 0; i < records.size(); ++i)
    {
        const std::string tail = expectedTails[i];
        ASSERT_GE(records[i].size(), tail.size());
        EXPECT_EQ(records[i].substr(records[i].size() - tail.size()), tail) << records[i];
    }
    // The bracket and the space enclose the whole id, so an id that is only the beginning of
    // another does not match.
    EXPECT_EQ(records[1].find("[" + ThreadIdText() + " "), std::string::npos);
    EXPECT_NE(records[3].find("[" + ThreadIdText() + " "), std::string::npos);
}

TEST_F(GlobalLoggerTest, ThreadsThatComeAndGoLeaveNoEntryBehind)
{
    // A host's thread pool: every thread opens scopes, logs, leaves them and ends.
    for (int nRound = 0; nRound < 50; ++nRound)
        std::thread([this] {
            m_logger.EnterScope("Pool");
            m_logger.EnterScope("Task");
            LogText(LOG_INFO, "work");
            m_logger.LeaveScope();
            m_logger.LeaveScope();
            // Logging with no scope open must not bring back the entry that the last LeaveScope
            // removed.
            LogText(LOG_INFO, "outside any scope");
        }).join();
    EXPECT_EQ(m_logger.ThreadEntryCount(), 0u);

    // A thread that jumped over its scopes' destructors closes them down to where it was.
    m_logger.EnterScope("Kept");
    // The depth is 1 here and 3 after the two skipped scopes; going down to 1 closes those two and
    // keeps "Kept" open.
    const size_t nDepth = m_logger.ScopeDepth();
    m_logger.EnterScope("Skipped");
    m_logger.EnterScope("Skipped too");
    m_logger.LeaveScopesDownTo(nDepth);
    EXPECT_EQ(m_logger.ScopeDepth(), 1u);
    // Closing the last scope also removes this thread's entry.
    m_logger.LeaveScope();
    EXPECT_EQ(m_logger.ThreadEntryCount(), 0u);
}

TEST_F(GlobalLoggerTest, LinesOfContendingThreadsNeverInterleave)
{
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    const int nThreads = 4;
    const int nRecords = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t)
        threads.emplace_back([this, t] {
            const std::string scope = "Thread" + std::to_string(t);
            m_logger.EnterScope(scope.c_str());
            for (int i = 0; i < nRecords; ++i)
                LogText(LOG_INFO, std::string(100, static_cast<char>('a' + t)).c_str());
            m_logger.LeaveScope();
        });
    for (std::thread& thread : threads)
        thread.join();

    const std::vector<std::string> records = Records(m_out);
    // 4 threads with 200 records each give 800 lines; a lost or split line would change the count
    // or fail the pattern below.
    ASSERT_EQ(records.size(), static_cast<size_t>(nThreads * nRecords));
    // The back-reference asks for the captured letter 99 more times, so a text passes only if its
    // 100 characters are all the same.
    const std::regex line(R"(INFO:   \[[0-9a-f]+ : [0-9:.]{12}\] Thread([0-3])\(\): Text = '([a-d])\2{99}')");
    for (const std::string& record : records)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(record, match, line)) << record;
        // Thread 2 writes only 'c', so both differences must be 2; this catches a line that joins
        // one thread's scope to another's text.
        EXPECT_EQ(match[1].str()[0] - '0', match[2].str()[0] - 'a');
    }
}

// What a sink was called with, one entry per call.
struct SinkCall
{
    int nLevel;
    std::string line;
};

void CALLBACK RecordSinkCall(void* pContext, int nLevel, const char* pszLine)
{
    // The context is the vector given to AddSink. The line is copied into a std::string, so the
    // entry does not depend on the pointer once the call returns.
    static_cast<std::vector<SinkCall>*>(pContext)->push_back(SinkCall{nLevel, pszLine});
}

TEST_F(GlobalLoggerTest, SinkGetsTheStreamsLinesAtItsLevelsWithItsContext)
{
    std::vector<SinkCall> infoCalls;
    std::vector<SinkCall> errorCalls;
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    ASSERT_TRUE(m_logger.AddSink(RecordSinkCall, &infoCalls, LOG_INFO));
    ASSERT_TRUE(m_logger.AddSink(RecordSinkCall, &errorCalls, LOG_ERROR));
    m_logger.EnterScope("Effect::Render");
    ASSERT_TRUE(LogText(LOG_INFO, "info"));
    ASSERT_TRUE(LogText(LOG_WARNING, "warning"));
    ASSERT_TRUE(LogText(7, "above the top"));
    m_logger.LeaveScope();

    const std::vector<std::string> records = Records(m_out);
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(infoCalls.size(), 3u);
    // The record logged at level 7 arrives as LOG_ERROR, the level its line is written with, not
    // as the number passed to Log.
    const int expectedLevels[] = {LOG_INFO, LOG_WARNING, LOG_ERROR};
    for (size_t i = 0; i < records.size(); ++i)
    {
        // The sink's line has no newline at its end: it equals the stream's line after getline has
        // taken the newline off.
        EXPECT_EQ(infoCalls[i].line, records[i]);
        EXPECT_EQ(infoCalls[i].nLevel, expectedLevels[i]) << records[i];
    }
    ASSERT_EQ(errorCalls.size(), 1u);
    EXPECT_EQ(errorCalls[0].line, records[2]);
    EXPECT_EQ(errorCalls[0].nLevel, LOG_ERROR);
}

TEST_F(GlobalLoggerTest, SinkIsOneFunctionAndContextOncePerLevelRemovedFromTheLowestFirst)
{
    std::vector<SinkCall> calls;
    std::vector<SinkCall> otherCalls;
    EXPECT_FALSE(m_logger.AddSink(nullptr, &calls, LOG_INFO));
    EXPECT_FALSE(m_logger.AddSink(RecordSinkCall, &calls, -1));
    EXPECT_FALSE(m_logger.AddSink(RecordSinkCall, &calls, LOG_ERROR + 1));
    // Nothing was registered by the refused calls above, so there is nothing to remove.
    EXPECT_FALSE(m_logger.RemoveSink(RecordSinkCall, &calls));

    ASSERT_TRUE(m_logger.AddSink(RecordSinkCall, &calls, LOG_INFO));
    EXPECT_FALSE(m_logger.AddSink(RecordSinkCall, &calls, LOG_INFO));
    ASSERT_TRUE(m_logger.AddSink(RecordSinkCall, &calls, LOG_WARNING));
    // The same function with another context counts as a different sink, so the level accepts it.
    ASSERT_TRUE(m_logger.AddSink(RecordSinkCall, &otherCalls, LOG_INFO));
    // The warning reaches calls through both its info and its warning registration, and otherCalls
    // once.
    ASSERT_TRUE(LogText(LOG_WARNING, "twice"));
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(otherCalls.size(), 1u);

    // Removes the info registration first. Of the next two records calls gets only the warning,
    // going from 2 to 3, while otherCalls gets both, going from 1 to 3.
    EXPECT_TRUE(m_logger.RemoveSink(RecordSinkCall, &calls));
    ASSERT_TRUE(LogText(LOG_INFO, "below the remaining level"));
    ASSERT_TRUE(LogText(LOG_WARNING, "once"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[2].line.find("'once'"), std::string::npos) << calls[2].line;
    EXPECT_EQ(otherCalls.size(), 3u);

    EXPECT_TRUE(m_logger.RemoveSink(RecordSinkCall, &calls));
    EXPECT_FALSE(m_logger.RemoveSink(RecordSinkCall, &calls));
    ASSERT_TRUE(LogText(LOG_ERROR, "gone"));
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(otherCalls.size(), 4u);
}

// A buffer that refuses every character, so a stream over it fails on its first write.
class FailingBuffer : public std::streambuf
{
protected:
    // The buffer has no put area, so each character written comes here, and the end-of-file result
    // makes the stream set badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(GlobalLoggerTest, ThrowingStreamDoesNotEscapeNorStopOtherStreams)
{
    FailingBuffer buffer;
    std::ostream failing(&buffer);
    // With badbit in the mask, a failed write throws std::ios_base::failure into the logger
    // instead of only setting a flag.
    failing.exceptions(std::ios::badbit);
    // Writing the start line already fails here, yet the stream is accepted and no exception
    // reaches the caller.
    EXPECT_TRUE(m_logger.AddStream(&failing, LOG_INFO));
    ASSERT_TRUE(m_logger.AddStream(&m_out, LOG_INFO));
    EXPECT_TRUE(LogText(LOG_INFO, "still written"));
    // Shows that the logger did write to this stream and the write failed; otherwise the test
    // would prove nothing.
    EXPECT_TRUE(failing.bad());
    EXPECT_EQ(Records(m_out).size(), 1u);
}
} // namespace
