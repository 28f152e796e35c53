// Why LoadLibrary refused a module, in words: the system's message for the error and, when the file
// is there but a DLL it imports is not (ERROR_MOD_NOT_FOUND, as for a missing file), which one.
#pragma once

#include <windows.h>

#include <string>

// dwError is GetLastError() right after the failed LoadLibrary of sPath.
std::string DescribeLoadFailure(const std::string& sPath, DWORD dwError);
