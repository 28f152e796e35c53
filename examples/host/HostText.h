// Small pieces of the text the host prints: counted nouns, paths in one separator style, and reasons
// of several lines.
#pragma once

#include <string>

// "1 clip", "3 clips": nouns whose plural takes an s.
std::string Counted(long long nCount, const char* pszNoun);
