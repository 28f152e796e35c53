// Small pieces of the text the host prints: counted nouns, paths in one separator style, and reasons
// of several lines.
#pragma once

#include <string>

// "1 clip", "3 clips": nouns whose plural takes an s.
std::string Counted(long long nCount, const char* pszNoun);

// The folder and a name (or a relative path) joined, every separator in the style of the folder: a
// backslash where the folder has one and no slash, a slash otherwise.
std::string JoinPath(const std::string& sFolder, const std::string& sName);

// The text's first line as it is and every further line on a line of its own after the prefix, with
// carriage returns and trailing line breaks taken out, so that a multi-line reason reads as one
// block: "first\nsecond\n" with "    Blur: " gives "first\n    Blur: second".
std::string PrefixFollowingLines(const std::string& sText, const std::string& sPrefix);
