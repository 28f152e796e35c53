// Running a program of the build as a child process.
#include "support/ChildProcess.h"

#include <algorithm>

namespace
{
std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}
} // namespace

int RunChildProcess(const std::string& sPath, const std::vector<std::string>& arguments, DWORD dwTimeoutMs)
{
    std::string sApplication = sPath;
    std::replace(sApplication.begin(), sApplication.end(), '/', '\\');
    std::string sCommandLine = Quoted(sApplication);
    for (const std::string& sArgument : arguments)
        sCommandLine += " " + Quoted(sArgument);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(sApplication.c_str(), &sCommandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    DWORD dwExitCode = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, dwTimeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &dwExitCode);
    else
        TerminateProcess(process.hProcess, static_cast<UINT>(-1));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(dwExitCode);
}
