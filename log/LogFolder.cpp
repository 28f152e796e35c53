// The folder of the log and the trace, found through the shell.
#include "log/LogFolder.h"

#include <shlobj.h>

#include <cwchar>

std::wstring LogFolderFile(const wchar_t* pszFileName)
{
    wchar_t szFolder[MAX_PATH] = {};
    std::wstring path;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                   szFolder)))
    {
        path = szFolder;
        path += L"\\CorvaneFX\\Logs\\";
        if (path.size() + std::wcslen(pszFileName) + 1 > MAX_PATH)
            return std::wstring();
        SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    }
    return path + pszFileName;
}
