// Running a program of the build as a child process.
#include "support/ChildProcess.h"

#include <algorithm>

namespace
{
// The text goes between the quotes unchanged, so a path or argument with spaces reaches the child
// as one argument.
std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// A file of the temporary folder that the child inherits as its standard output and error, gone when
// closed. A file rather than a pipe, so that a child that writes much never waits for the reader.
class OutputFile
{
public:
    OutputFile() : m_hFile(INVALID_HANDLE_VALUE)
    {
        char szFolder[MAX_PATH] = {};
        char szPath[MAX_PATH] = {};
        // The TRUE makes the handle inheritable. Without it the child could not use the handle
        // named in its startup information, even with inheritance switched on.
        SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
        // GetTempFileNameA with 0 picks a unique name and creates the file, so CREATE_ALWAYS opens
        // one that already exists. If any step fails the handle stays INVALID_HANDLE_VALUE.
        if (GetTempPathA(MAX_PATH, szFolder) && GetTempFileNameA(szFolder, "out", 0, szPath))
            m_hFile = CreateFileA(szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    }
    ~OutputFile()
    {
        if (m_hFile != INVALID_HANDLE_VALUE)
            CloseHandle(m_hFile);
    }
    // A copy would close the same handle a second time.
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    HANDLE Handle() const { return m_hFile; }

    std::string Contents() const
    {
        std::string sText;
        // The child writes through an inherited handle that shares this one's file position, so
        // the position stands after the last write and must go back to the start before reading.
        if (m_hFile == INVALID_HANDLE_VALUE || SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
            return sText;
        char buffer[4096];
        DWORD dwRead = 0;
        // At the end of a file ReadFile succeeds with 0 bytes, so the count has to be tested as
        // well as the result.
        while (ReadFile(m_hFile, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead > 0)
            sText.append(buffer, dwRead);
        return sText;
    }

private:
    HANDLE m_hFile;
};
} // namespace

int RunChildProcess(const std::string& sPath, const std::vector<std::string>& arguments, DWORD dwTimeoutMs,
                    std::string* pOutput)
{
    std::string sApplication = sPath;
    std::replace(sApplication.begin(), sApplication.end(), '/', '\\');
    std::string sCommandLine = Quoted(sApplication);
    for (const std::string& sArgument : arguments)
        sCommandLine += " " + Quoted(sArgument);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    OutputFile output;
    if (pOutput)
    {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        // Both streams get the same handle and so share one position, which keeps their text in
        // the order written.
        startup.hStdOutput = output.Handle();
        startup.hStdError = output.Handle();
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(sApplication.c_str(), &sCommandLine[0], nullptr, nullptr, pOutput ? TRUE : FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return -1;
    // This value stands when the wait does not succeed. A program that itself exits with
    // 0xFFFFFFFF gives the same -1.
    DWORD dwExitCode = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, dwTimeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &dwExitCode);
    else
        TerminateProcess(process.hProcess, static_cast<UINT>(-1));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (pOutput)
        *pOutput = output.Contents();
    return static_cast<int>(dwExitCode);
}
