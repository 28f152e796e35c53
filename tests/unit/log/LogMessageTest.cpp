// LogScope and LogMessage: silent while the switch is off, the record they make while it is on, and
// silence once the logger and its file stream are destroyed.
#include "log/LogMessage.h"

#include "log/GlobalLogger.h"
#include "log/LogFileStream.h"
#include "support/ScopedDynamicLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A plug-in's own logger: counts the calls it gets and keeps the last record's values.
class RecordingLogger : public IGlobalLogger
{
public:
    int m_nEnter = 0;
    int m_nLeave = 0;
    int m_nLog = 0;
    int m_nLastLevel = -100;
    std::vector<int> m_lastKeys;
    std::vector<std::string> m_lastValues;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    bool STDMETHODCALLTYPE EnterScope(const char*) override { return ++m_nEnter > 0; }
    bool STDMETHODCALLTYPE LeaveScope() override { return ++m_nLeave > 0; }
    bool STDMETHODCALLTYPE Log(int nLevel, const int* pKeys, const char* const* ppValues, int nCount) override
    {
        ++m_nLog;
        m_nLastLevel = nLevel;
        m_lastKeys.assign(pKeys, pKeys + nCount);
        m_lastValues.assign(ppValues, ppValues + nCount);
        return true;
    }
    bool STDMETHODCALLTYPE AddStream(std::ostream*, int) override { return false; }
    bool STDMETHODCALLTYPE RemoveStream(std::ostream*) override { return false; }
};

TEST(LogMessageTest, SwitchOffMakesNoLoggerCall)
{
    ScopedDynamicLog off(false);
    RecordingLogger logger;
    {
        LogScope scope("ResourceWarden::GetSharedContext", &logger);
        LogMessage("Common/OpenGLHelpers/manager/ResourceWarden.cpp", 578, scope, LOG_ERROR, "%s", "x");
    }
    EXPECT_EQ(logger.m_nEnter + logger.m_nLeave + logger.m_nLog, 0);
}

TEST(LogMessageTest, RecordCarriesTextThenSourceReference)
{
    ScopedDynamicLog on(true);
    RecordingLogger logger;
    {
        LogScope scope("FinalClearAllResourceStrategy::NeedClearResource", &logger);
        EXPECT_EQ(logger.m_nEnter, 1);
        LogMessage("Common/OpenGLHelpers/manager/ResourceWarden.cpp", 140, scope, LOG_WARNING,
                   "Cannot release resoucre. nRef is %d for resoucres", 3);
        EXPECT_EQ(logger.m_nLeave, 0);
    }
    EXPECT_EQ(logger.m_nLeave, 1);
    ASSERT_EQ(logger.m_nLog, 1);
    EXPECT_EQ(logger.m_nLastLevel, LOG_WARNING);
    EXPECT_EQ(logger.m_lastKeys, (std::vector<int>{LOG_KEY_TEXT, LOG_KEY_SRCFILE}));
    EXPECT_EQ(logger.m_lastValues, (std::vector<std::string>{"Cannot release resoucre. nRef is 3 for resoucres",
                                                             "Common/OpenGLHelpers/manager/ResourceWarden.cpp#140"}));
}

TEST(LogMessageTest, MacroPassesTheProjectRelativeFileAndLine)
{
    ScopedDynamicLog on(true);
    RecordingLogger logger;
    LogScope scope("LogMessageTest", &logger);
    const int nLine = __LINE__ + 1;
    LOG_MESSAGE(scope, LOG_INFO, "here");
    ASSERT_EQ(logger.m_nLog, 1);
    EXPECT_EQ(logger.m_lastValues[1], "tests/unit/log/LogMessageTest.cpp#" + std::to_string(nLine));
}

TEST(LogMessageTest, LongTextAndSourceReferenceAreCut)
{
    ScopedDynamicLog on(true);
    RecordingLogger logger;
    LogScope scope("ARBHelper::Update", &logger);
    const std::string extensions(30000, 'e');
    const std::string path(300, 'p');
    LogMessage(path.c_str(), 261, scope, LOG_INFO, "GL_EXTENSIONS %s", extensions.c_str());
    ASSERT_EQ(logger.m_nLog, 1);
    EXPECT_EQ(logger.m_lastValues[0].size(), 20479u);
    EXPECT_EQ(logger.m_lastValues[0].compare(0, 14, "GL_EXTENSIONS "), 0);
    EXPECT_EQ(logger.m_lastValues[1], std::string(255, 'p'));
}

TEST(LogMessageTest, MissingLoggerPathOrFormatWritesNothing)
{
    ScopedDynamicLog on(true);
    RecordingLogger logger;
    LogScope scope("ARBHelper::Update", &logger);
    LogMessage(nullptr, 1, scope, LOG_ERROR, "x");
    LogMessage("file.cpp", 1, scope, LOG_ERROR, nullptr);
    LogScope silent("ARBHelper::Update", nullptr);
    LogMessage("file.cpp", 1, silent, LOG_ERROR, "x");
    EXPECT_EQ(logger.m_nLog, 0);
}

TEST(LogMessageTest, NestedScopesFormAPathAndUnwind)
{
    ScopedDynamicLog on(true);
    GlobalLogger logger;
    std::ostringstream out;
    ASSERT_TRUE(logger.AddStream(&out, LOG_INFO));
    {
        LogScope outer("GLContextHolder::Initialize", &logger);
        LogScope inner("ARBHelper::Update", &logger);
        LogMessage("common/openglhelpers/ARBHelper.cpp", 261, inner, LOG_WARNING, "ARB_shader_objects is not supported");
    }
    EXPECT_NE(out.str().find("] GLContextHolder::Initialize()::ARBHelper::Update(): Text = 'ARB_shader_objects is "
                             "not supported'; SrcFile = 'common/openglhelpers/ARBHelper.cpp#261'\n"),
              std::string::npos)
        << out.str();
    EXPECT_FALSE(logger.LeaveScope());
}

// Storage for an object whose destruction the test controls and whose memory it overwrites
// afterwards, so that any later use of the dead object reads garbage and fails loudly.
template <typename T>
struct alignas(T) Storage
{
    unsigned char bytes[sizeof(T)];
    void Poison(size_t nKeep = 0, unsigned char fill = 0xCD) { std::memset(bytes + nKeep, fill, sizeof bytes - nKeep); }
};

TEST(LogMessageTest, DestroyedStreamAndLoggerAreNeverTouched)
{
    ScopedDynamicLog on(true);
    Storage<GlobalLogger> loggerStorage;
    Storage<LogFileStream> fileStorage;
    GlobalLogger* pLogger = new (loggerStorage.bytes) GlobalLogger;
    LogFileStream* pFile = new (fileStorage.bytes) LogFileStream(*pLogger);

    // The first record opens the log file and registers the stream.
    const int key = LOG_KEY_TEXT;
    const char* value = "before unload";
    ASSERT_TRUE(pLogger->Log(LOG_INFO, &key, &value, 1));
    ASSERT_TRUE(pFile->is_open());

    // The library's order of destruction: the file stream, then the logger.
    // Zeros make the dead stream look closed, so a logger that kept it would try to open it again.
    pFile->~LogFileStream();
    fileStorage.Poison(0, 0);
    EXPECT_TRUE(pLogger->Log(LOG_ERROR, &key, &value, 1));  // neither written to nor reopened
    {
        LogScope scope("ResourceWarden::Free", pLogger);
        LogMessage("Common/OpenGLHelpers/manager/ResourceWarden.cpp", 1798, scope, LOG_ERROR, "after the stream");
    }

    pLogger->~GlobalLogger();
    EXPECT_TRUE(GlobalLogger::IsDestroyed(pLogger));
    // A plug-in still holding the pointer reaches the slots through the table of operations, which
    // outlives the object; nothing else of the object may be read.
    loggerStorage.Poison(sizeof(void*));
    std::ostringstream late;
    EXPECT_FALSE(pLogger->EnterScope("late"));
    EXPECT_FALSE(pLogger->LeaveScope());
    EXPECT_FALSE(pLogger->Log(LOG_ERROR, &key, &value, 1));
    EXPECT_FALSE(pLogger->AddStream(&late, LOG_INFO));
    EXPECT_FALSE(pLogger->RemoveStream(&late));
    EXPECT_TRUE(late.str().empty());

    loggerStorage.Poison();
    {
        LogScope scope("ResourceWarden::Free", pLogger);
        EXPECT_EQ(scope.GetLogger(), nullptr);
        LogMessage("Common/OpenGLHelpers/manager/ResourceWarden.cpp", 1798, scope, LOG_ERROR, "after the logger");
    }

    // A logger built again in the same place is alive.
    pLogger = new (loggerStorage.bytes) GlobalLogger;
    EXPECT_FALSE(GlobalLogger::IsDestroyed(pLogger));
    std::ostringstream out;
    EXPECT_TRUE(pLogger->AddStream(&out, LOG_INFO));
    EXPECT_TRUE(pLogger->Log(LOG_INFO, &key, &value, 1));
    EXPECT_NE(out.str().find("'before unload'"), std::string::npos);
    pLogger->~GlobalLogger();
}
} // namespace
