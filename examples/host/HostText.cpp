// The host's text helpers.
#include "HostText.h"

#include <algorithm>

// Stateless string builders: each returns a new string made from its arguments and leaves those
// alone.
std::string Counted(long long nCount, const char* pszNoun)
{
    return std::to_string(nCount) + " " + pszNoun + (nCount == 1 ? "" : "s");
}

std::string JoinPath(const std::string& sFolder, const std::string& sName)
{
    const bool bBackslashes = sFolder.find('\\') != std::string::npos && sFolder.find('/') == std::string::npos;
    const char chSeparator = bBackslashes ? '\\' : '/';
    std::string sPath = sFolder;
    // An empty folder gets no separator, so the name stays relative instead of starting at the
    // root.
    if (!sPath.empty() && sPath.back() != '/' && sPath.back() != '\\')
        sPath += chSeparator;
    sPath += sName;
    // The folder part is converted too: "a\b/c" holds a slash, so joined with "d" it gives
    // "a/b/c/d".
    std::replace(sPath.begin(), sPath.end(), bBackslashes ? '/' : '\\', chSeparator);
    return sPath;
}

std::string PrefixFollowingLines(const std::string& sText, const std::string& sPrefix)
{
    std::string sClean;
    std::remove_copy(sText.begin(), sText.end(), std::back_inserter(sClean), '\r');
    while (!sClean.empty() && sClean.back() == '\n')
        sClean.pop_back();
    std::string sResult;
    for (const char ch : sClean)
        sResult += ch == '\n' ? "\n" + sPrefix : std::string(1, ch);
    return sResult;
}
