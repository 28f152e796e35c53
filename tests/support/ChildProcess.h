// A program of the build run to its end as a child process, the way a user starts it from a shell.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The program's exit code, or -1 when it could not be started or did not end within the timeout
// (it is then ended). The path may use forward slashes; each argument is passed quoted. With pOutput,
// what the program wrote on its standard output and error, in the order written, is put there.
int RunChildProcess(const std::string& sPath, const std::vector<std::string>& arguments,
                    DWORD dwTimeoutMs = INFINITE, std::string* pOutput = nullptr);
