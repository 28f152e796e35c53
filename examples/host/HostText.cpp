// The host's text helpers.
#include "HostText.h"

#include <algorithm>

std::string Counted(long long nCount, const char* pszNoun)
{
    return std::to_string(nCount) + " " + pszNoun + (nCount == 1 ? "" : "s");
}

std::string JoinPath(const std::string& sFolder, const std::string& sName)
{
    const bool bBackslashes = sFolder.find('\\') != std::string::npos && sFolder.find('/') == std::string::npos;
    const char chSeparator = bBackslashes ? '\\' : '/';
    std::string sPath = sFolder;
    if (!sPath.empty() && sPath.back() != '/' && sPath.back() != '\\')
        sPath += chSeparator;
    sPath += sName;
    std::replace(sPath.begin(), sPath.end(), bBackslashes ? '/' : '\\', chSeparator);
    return sPath;
}
