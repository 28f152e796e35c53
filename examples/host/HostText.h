// Small pieces of the text the host prints: counted nouns, paths in one separator style, and reasons
// of several lines.
#pragma once

#include <string>

// "1 clip", "3 clips": nouns whose plural takes an s.
std::string Counted(long long nCount, const char* pszNoun);

// The folder and a name (or a relative path) joined, every separator in the style of the folder: a
// backslash where the folder has one and no slash, a slash otherwise.
std::string JoinPath(const std::string& sFolder, const std::string& sName);
