// Running the example host and reading its summary.
#include "HostOutput.h"

#include "support/ChildProcess.h"
#include "support/DriverFeatures.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <sstream>

namespace
{
const char kHostPath[] = EXAMPLE_HOST_PATH;
const unsigned long kHostTimeoutMilliseconds = 120000;
} // namespace

int RunExampleHost(const std::vector<std::string>& arguments, std::string* pOutput)
{
    return RunChildProcess(kHostPath, arguments, kHostTimeoutMilliseconds, pOutput);
}

bool DriverRunsTheExamples()
{
    // The driver is asked on the first call only; later calls in the same process reuse the
    // answer.
    static const bool s_bRuns = DriverOfANewContextNames("GL_ARB_texture_float");
    return s_bRuns;
}

bool ReadCacheRow(const std::string& sOutput, const char* pszKind, CacheRow& row)
{
    // Without the heading, find returns npos and the + 1 wraps it to 0, so the whole output is
    // searched.
    std::istringstream lines(sOutput.substr(sOutput.find("the cache, as Warden.dll counts it") + 1));
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        char szKind[32] = {};
        // All six conversions must succeed, which passes over headings and prose. The figures are
        // stored before the name is compared, so after a false return row may hold another kind's.
        if (std::sscanf(sLine.c_str(), "%31s %ld %ld %ld %ld %ld", szKind, &row.nMade, &row.nReused,
                        &row.nMadeAfterFirstFrames, &row.nIdle, &row.nHandedOut) == 6 &&
            std::string(szKind) == pszKind)
            return true;
    }
    return false;
}

int CountOf(const std::string& sOutput, const std::string& sText)
{
    int nCount = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t n = sOutput.find(sText); n != std::string::npos; n = sOutput.find(sText, n + 1))
        ++nCount;
    return nCount;
}

std::string SettingValue(const char* pszName)
{
    char szValue[64] = {};
    DWORD cbValue = sizeof(szValue);
    return RegGetValueA(HKEY_CURRENT_USER, "Software\\Corvane\\Common", pszName, RRF_RT_REG_SZ, nullptr, szValue,
                        &cbValue) == ERROR_SUCCESS
               ? szValue
               : "";
}

std::string LogsFolderFile(const char* pszFileName)
{
    char szFolder[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szFolder);
    return std::string(szFolder) + "\\CorvaneFX\\Logs\\" + pszFileName;
}
