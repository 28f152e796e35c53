// Call counts per function and the ordered log of calls with their arguments. Not locked by
// itself: the driver holds its lock around every use.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <string>

class CallRecorder
{
public:
    void Record(const char* pszFunction, const std::string& args);
    LONG Count(const char* pszFunction) const;
    // All lines in order, each followed by a line feed.
    std::string LogText() const;
    void Clear();

private:
    static const size_t kMaxLines = 100000;

    std::map<std::string, LONG> m_counts;
    std::deque<std::string> m_lines;
};
