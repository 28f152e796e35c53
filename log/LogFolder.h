// LogFolder: where the library's diagnostic files go, CorvaneFX\Logs under the user's documents.
#pragma once

#include <string>

// The path of a file of that name in the folder, which it creates when missing; empty when the
// folder's path leaves no room for the name within MAX_PATH, so that the file is then not opened at
// all, rather than under a cut name or in some other folder.
std::wstring LogFolderFile(const wchar_t* pszFileName);
