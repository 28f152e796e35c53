// The host's text helpers.
#include "HostText.h"

#include <algorithm>

std::string Counted(long long nCount, const char* pszNoun)
{
    return std::to_string(nCount) + " " + pszNoun + (nCount == 1 ? "" : "s");
}
