// The example host run as a child process with what it prints captured, and the rows of its summary's
// cache table read back.
#pragma once

#include <string>
#include <vector>

// The host's exit code (-1 when it could not be started or did not end in time); its standard output
// and error in *pOutput.
int RunExampleHost(const std::vector<std::string>& arguments, std::string* pOutput);

// One row of the table of what the cache did ("textures", "programs", ...).
struct CacheRow
{
    long nMade = -1;
    long nReused = -1;
    long nMadeAfterFirstFrames = -1;
    long nIdle = -1;
    long nHandedOut = -1;
};

// False when the output has no such row.
bool ReadCacheRow(const std::string& sOutput, const char* pszKind, CacheRow& row);

// The example effects keep their passes in float textures, which a driver without ARB_texture_float
// cannot make: a test that has the host run them skips there.
bool DriverRunsTheExamples();
#define SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES()                                                     \
    if (!DriverRunsTheExamples())                                                                     \
    GTEST_SKIP() << "the example effects need GL_ARB_texture_float, which the driver lacks"

// How often sText occurs in sOutput.
int CountOf(const std::string& sOutput, const std::string& sText);

// A value of the library's settings key as the registry holds it for this user; empty when there is no
// such value.
std::string SettingValue(const char* pszName);

// Where the library writes a file of its diagnostics: CorvaneFX\Logs under the user's documents.
std::string LogsFolderFile(const char* pszFileName);
