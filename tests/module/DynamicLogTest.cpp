// The diagnostic log as a plug-in reaches it: every IGlobalLogger slot, the DynamicLog switch read at
// load, the Warden.log file and its line layout, and logging across an unload.
#include "support/InvisibleWindows.h"
#include "support/ScopedDynamicLogValue.h"
#include "support/WardenLibrary.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The folder is asked of the shell with its current setting, so a redirected Documents folder is
// followed.
std::wstring LogFilePath()
{
    wchar_t szDocuments[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szDocuments);
    return std::wstring(szDocuments) + L"\\CorvaneFX\\Logs\\Warden.log";
}

// Binary mode keeps each CR LF as written, which SplitCrLfLines depends on. A file that cannot be
// opened reads as empty text, and that splits into zero lines successfully, so callers must check
// the line count as well.
std::string ReadBytes(const std::wstring& path)
{
    FILE* pFile = _wfopen(path.c_str(), L"rb");
    if (!pFile)
        return std::string();
    std::string bytes;
    char buffer[4096];
    size_t nRead;
    while ((nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        bytes.append(buffer, nRead);
    std::fclose(pFile);
    return bytes;
}

// Splits at CR LF; false when any line feed comes without its carriage return or the text does not
// end with a line end.
bool SplitCrLfLines(const std::string& text, std::vector<std::string>& lines)
{
    size_t nStart = 0;
    for (size_t nLf = text.find('\n'); nLf != std::string::npos; nLf = text.find('\n', nStart))
    {
        // A line feed right at nStart has no carriage return of its own, and at index 0 the look
        // back would leave the string. For "a\r\nb\r\n" the line feeds sit at 2 and 5, giving "a"
        // and "b", and nStart ends at 6, the size.
        if (nLf == nStart || text[nLf - 1] != '\r')
            return false;
        lines.push_back(text.substr(nStart, nLf - 1 - nStart));
        nStart = nLf + 1;
    }
    return nStart == text.size();
}

// Lower-case hex without padding, of the calling thread, so a record can only be checked on the
// thread that logged it.
std::string ThreadText()
{
    char szThread[32];
    std::snprintf(szThread, sizeof(szThread), "%llx", static_cast<unsigned long long>(GetCurrentThreadId()));
    return szThread;
}

// Checks twelve characters by shape only: 99:99:99.999 would match too.
const std::regex kTime("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d");

// "LOGGING STARTED [yy/mm/dd hh:mm:ss.mmm]"
::testing::AssertionResult IsStartedLine(const std::string& line)
{
    static const std::regex kStarted("LOGGING STARTED \\[\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\]");
    if (std::regex_match(line, kStarted))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << line << "'";
}

// The line of a record written on this thread: level prefix, "[thread : time] ", scope path, ": ",
// then the text and source values.
::testing::AssertionResult IsRecordLine(const std::string& line, const std::string& prefix,
                                        const std::string& scopePath, const std::string& text,
                                        const std::string& source)
{
    const std::string head = prefix + "[" + ThreadText() + " : ";
    // The time cannot be predicted, so it is lifted from the line itself, checked by shape and put
    // back into the expected text; everything else must match exactly. With prefix "ERROR:  " and
    // thread "1a4" the head is 15 characters and the time is characters 15 to 26. The clamp
    // matters for a short line, since substr throws when it starts past the end.
    const std::string time = line.substr(std::min(head.size(), line.size()), 12);
    const std::string expected =
        head + time + "] " + scopePath + ": Text = '" + text + "'; SrcFile = '" + source + "'";
    if (std::regex_match(time, kTime) && line == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << line << "', expected '" << expected << "'";
}

// Keys and values are parallel arrays: entry i of one belongs to entry i of the other, and the
// last argument is their shared count.
bool LogText(IGlobalLogger* pLogger, int nLevel, const char* pszText, const char* pszSource)
{
    const int keys[] = {LOG_KEY_TEXT, LOG_KEY_SRCFILE};
    const char* const values[] = {pszText, pszSource};
    return pLogger->Log(nLevel, keys, values, 2);
}

bool ProcessHeapsAreValid()
{
    HANDLE heaps[64];
    const DWORD nHeaps = GetProcessHeaps(64, heaps);
    // A null block makes HeapValidate walk the whole heap, so damage done anywhere in it is found.
    for (DWORD i = 0; i < nHeaps && i < 64; ++i)
        if (!HeapValidate(heaps[i], 0, nullptr))
            return false;
    // A count of zero means that GetProcessHeaps failed, which must not pass as valid.
    return nHeaps > 0;
}
} // namespace

TEST(DynamicLog, EveryLoggerSlotGivesItsResult)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IGlobalLogger* pLogger = warden.Logger();
    std::ostringstream stream;

    EXPECT_FALSE(pLogger->AddStream(nullptr, LOG_INFO));
    EXPECT_TRUE(pLogger->AddStream(&stream, LOG_WARNING));
    // The same stream is refused a second time, so one RemoveStream below is enough to detach it.
    EXPECT_FALSE(pLogger->AddStream(&stream, LOG_WARNING));
    EXPECT_TRUE(pLogger->EnterScope("Plugin::Render"));
    EXPECT_TRUE(pLogger->EnterScope("Plugin::Draw"));
    EXPECT_TRUE(LogText(pLogger, LOG_ERROR, "shown", "plugin#1"));
    // Log succeeds even when the record is too low for the stream; the line count at the end shows
    // that it was left out.
    EXPECT_TRUE(LogText(pLogger, LOG_INFO, "below the stream's level", "plugin#2"));
    EXPECT_FALSE(pLogger->Log(LOG_ERROR, nullptr, nullptr, 0));
    EXPECT_TRUE(pLogger->LeaveScope());
    EXPECT_TRUE(pLogger->LeaveScope());
    // Two scopes were entered and two left, so a third leave has nothing to close.
    EXPECT_FALSE(pLogger->LeaveScope());
    EXPECT_TRUE(pLogger->RemoveStream(&stream));
    EXPECT_FALSE(pLogger->RemoveStream(&stream));
    EXPECT_TRUE(LogText(pLogger, LOG_ERROR, "after removal", "plugin#3"));

    std::vector<std::string> lines;
    std::istringstream in(stream.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The heading and "shown" are all that may arrive: "plugin#2" was below the level and
    // "plugin#3" came after removal. Splitting here is at the line feed alone, so a carriage
    // return would stay in the line and fail the checks.
    ASSERT_EQ(2u, lines.size()) << stream.str();
    EXPECT_TRUE(IsStartedLine(lines[0]));
    // Scopes are joined from the outermost inwards, each followed by "()".
    EXPECT_TRUE(IsRecordLine(lines[1], "ERROR:  ", "Plugin::Render()::Plugin::Draw()", "shown", "plugin#1"));
}

TEST(DynamicLog, SwitchReadAtLoadDecidesWhetherWardenLogIsWrittenInItsLineLayout)
{
    const std::wstring path = LogFilePath();
    for (const char* pszSwitch : {"Y", "y"})
    {
        _wremove(path.c_str());
        // Set before the library is loaded, because the switch is read at load; a later change
        // would not reach this copy.
        ScopedDynamicLogValue value(pszSwitch);
        ASSERT_TRUE(value.IsSet());
        WardenLibrary warden;
        ASSERT_TRUE(warden.IsLoaded());
        IGlobalLogger* pLogger = warden.Logger();
        pLogger->EnterScope("GLContextHolder::Initialize");
        pLogger->EnterScope("ARBHelper::Update");
        EXPECT_TRUE(LogText(pLogger, LOG_WARNING, "ARB_shader_objects is not supported",
                            "common\\openglhelpers\\ARBHelper#261"));
        pLogger->LeaveScope();
        pLogger->LeaveScope();
    }

    // Only the lower-case y of the second load turned the log on.
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLfLines(ReadBytes(path), lines));
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(IsStartedLine(lines[0]));
    // The prefixes are padded to eight characters: "WARNING:" fills them, while "ERROR:  " and
    // "INFO:   " need spaces.
    EXPECT_TRUE(IsRecordLine(lines[1], "WARNING:", "GLContextHolder::Initialize()::ARBHelper::Update()",
                             "ARB_shader_objects is not supported", "common\\openglhelpers\\ARBHelper#261"));
}

TEST(DynamicLog, UnloadWithOpenScopesAndStreamsLeavesTheProcessAndTheLogIntact)
{
    const std::wstring path = LogFilePath();
    _wremove(path.c_str());
    ScopedDynamicLogValue value("y");
    ASSERT_TRUE(value.IsSet());
    // Declared outside the loop so that it outlives both loads: it is still registered while the
    // library goes down, and a shorter life would leave the logger with a dangling pointer.
    std::ostringstream stream;
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        WardenLibrary warden;
        ASSERT_TRUE(warden.IsLoaded());
        IGlobalLogger* pLogger = warden.Logger();
        // Takes the reference that stays held at unload; the pointer is dropped, so nothing here
        // gives it back.
        warden.ResourceWarden();
        EXPECT_TRUE(LogText(pLogger, LOG_INFO, "opens the file", "plugin#1"));
        // Left behind at unload: a plug-in stream still registered, a scope still open, a window and
        // a reference still held, so teardown runs with everything alive.
        pLogger->AddStream(&stream, LOG_INFO);
        // Opened after the first record, so only "last record" carries a scope path.
        pLogger->EnterScope("Plugin::Unloaded");
        EXPECT_TRUE(LogText(pLogger, LOG_ERROR, "last record", "plugin#2"));
        warden.ContextWarden()->EnsureHiddenWindow();
    }
    EXPECT_TRUE(ProcessHeapsAreValid());

    // The second load truncated the file and wrote it whole: every line complete, none after unload.
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLfLines(ReadBytes(path), lines));
    // One heading and two records; a second load that appended would leave six lines.
    ASSERT_EQ(3u, lines.size());
    EXPECT_TRUE(IsStartedLine(lines[0]));
    // With no scope open the path is empty, and the line reads "] : Text = ".
    EXPECT_TRUE(IsRecordLine(lines[1], "INFO:   ", "", "opens the file", "plugin#1"));
    EXPECT_TRUE(IsRecordLine(lines[2], "ERROR:  ", "Plugin::Unloaded()", "last record", "plugin#2"));
    EXPECT_NE(std::string::npos, stream.str().find("last record"));
}

TEST(DynamicLog, UnloadWithAContextAndATextureHeldSaysWhatItDeleted)
{
    ScopedDynamicLogValue value("y");
    ASSERT_TRUE(value.IsSet());
    // Lives outside the block so that the message written during the unload can still be received
    // and read afterwards.
    std::ostringstream stream;
    {
        WardenLibrary warden;
        ASSERT_TRUE(warden.IsLoaded());
        IResourceWarden* pManager = warden.ResourceWarden();
        warden.Logger()->AddStream(&stream, LOG_INFO);
        // A value-initialized GLContext names no context of the plug-in's own, so the manager
        // supplies one on its invisible window.
        IGLContext* pContext = pManager->GetSharedContext(GLContext());
        ASSERT_NE(pContext, nullptr);
        ASSERT_TRUE(pContext->MakeCurrent());
        const TextureHandle texture = pManager->CreateTexture(pContext, "", 16, 16, 0, nullptr, 0, 0, nullptr);
        ASSERT_NE(texture.pTexture, nullptr);
        // Nothing is current on this thread any more, so what survives the Release below is kept
        // for its holder and not because it is in use.
        wglMakeCurrent(nullptr, nullptr);
        // The count reaches zero although the context and the texture were never given back; the
        // manager reports this and leaves the window standing under the context.
        EXPECT_EQ(0u, pManager->Release());
        EXPECT_NE(stream.str().find("We did not destroy all contexts."), std::string::npos) << "kept for its holder";
        EXPECT_EQ(FindInvisibleWindows().size(), 1u);
    }
    // The unload took everything; the process goes on.
    EXPECT_NE(stream.str().find("Unloaded while plug-ins still held 1 objects and 1 contexts; all deleted"),
              std::string::npos)
        << stream.str();
    EXPECT_TRUE(FindInvisibleWindows().empty());
    EXPECT_TRUE(ProcessHeapsAreValid());
}
