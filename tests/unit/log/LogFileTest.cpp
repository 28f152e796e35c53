// Warden.log in the documents folder: opened at the first record with the switch on, in text mode.
#include "log/GlobalLogger.h"
#include "log/LogFileStream.h"
#include "support/ScopedDynamicLog.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

namespace
{
std::wstring DocumentsFolder()
{
    wchar_t szDocuments[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szDocuments), S_OK);
    return szDocuments;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Read while the logger still holds the file open, as another process would.
std::string ReadFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    EXPECT_TRUE(in.is_open());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogFileTest : public testing::Test
{
protected:
    // Starts from a documents folder without the log's folders, as on a machine that never logged.
    void SetUp() override
    {
        const std::wstring logs = DocumentsFolder() + L"\\CorvaneFX\\Logs";
        m_path = logs + L"\\Warden.log";
        DeleteFileW(m_path.c_str());
        DeleteFileW((logs + L"\\Warden.trace.json").c_str());
        RemoveDirectoryW(logs.c_str());
        RemoveDirectoryW((DocumentsFolder() + L"\\CorvaneFX").c_str());
        ASSERT_FALSE(FileExists(logs));
    }

    bool LogText(GlobalLogger& logger, const char* pszText)
    {
        const int key = LOG_KEY_TEXT;
        return logger.Log(LOG_INFO, &key, &pszText, 1);
    }

    std::wstring m_path;
};

TEST_F(LogFileTest, FirstRecordWithTheSwitchOnCreatesTheFile)
{
    const std::string started = "LOGGING STARTED \\[\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]\r\n";
    const std::string record = "INFO:   \\[[0-9a-f]+ : [0-9:.]{12}\\] : Text = '";
    ScopedDynamicLog on(true);
    {
        GlobalLogger logger;
        LogFileStream file(logger);
        EXPECT_FALSE(file.is_open());
        ASSERT_TRUE(LogText(logger, "first"));
        ASSERT_TRUE(LogText(logger, "second"));
        const std::string text = ReadFile(m_path);
        EXPECT_TRUE(std::regex_match(text, std::regex(started + record + "first'\r\n" + record + "second'\r\n")))
            << text;
    }
    // The next load starts the file again.
    GlobalLogger logger;
    LogFileStream file(logger);
    ASSERT_TRUE(LogText(logger, "next run"));
    const std::string text = ReadFile(m_path);
    EXPECT_TRUE(std::regex_match(text, std::regex(started + record + "next run'\r\n"))) << text;
}

void CALLBACK CollectLine(void* pContext, int, const char* pszLine)
{
    *static_cast<std::string*>(pContext) += std::string(pszLine) + "\r\n";
}

// A plug-in's sink is an extra reader of the log: the file is opened as without it and holds the
// same record lines.
TEST_F(LogFileTest, SinkGetsTheFilesRecordsAndLeavesItOpened)
{
    ScopedDynamicLog on(true);
    GlobalLogger logger;
    LogFileStream file(logger);
    std::string sinkText;
    ASSERT_TRUE(logger.AddSink(CollectLine, &sinkText, LOG_INFO));
    ASSERT_TRUE(LogText(logger, "first"));
    ASSERT_TRUE(LogText(logger, "second"));
    EXPECT_TRUE(file.is_open());
    const std::string text = ReadFile(m_path);
    const size_t nFirstRecord = text.find("\r\n") + 2;
    EXPECT_EQ(text.substr(nFirstRecord), sinkText);
    EXPECT_NE(sinkText.find("'second'"), std::string::npos) << sinkText;
}

TEST_F(LogFileTest, SwitchOffOrAStreamOfItsOwnKeepsTheFileClosed)
{
    {
        ScopedDynamicLog off(false);
        GlobalLogger logger;
        LogFileStream file(logger);
        EXPECT_TRUE(LogText(logger, "nowhere"));
        EXPECT_FALSE(file.is_open());
    }
    EXPECT_FALSE(FileExists(m_path));

    {
        ScopedDynamicLog on(true);
        GlobalLogger logger;
        LogFileStream file(logger);
        std::ostringstream plugin;
        ASSERT_TRUE(logger.AddStream(&plugin, LOG_ERROR));
        EXPECT_TRUE(LogText(logger, "to nobody"));
        EXPECT_FALSE(file.is_open());
    }
    EXPECT_FALSE(FileExists(m_path));
}
} // namespace
