// Call counts and call log of the simulated driver.
#include "testing/simgl/CallRecorder.h"

// Recording a call raises its function's count and adds a line to a log capped at kMaxLines, where
// the oldest line drops out first, so counts can exceed the lines kept.
void CallRecorder::Record(const char* pszFunction, const std::string& args)
{
    ++m_counts[pszFunction];
    if (m_lines.size() == kMaxLines)
        m_lines.pop_front();
    m_lines.push_back(std::string(pszFunction) + "(" + args + ")");
}

LONG CallRecorder::Count(const char* pszFunction) const
{
    const auto it = m_counts.find(pszFunction ? pszFunction : "");
    return it == m_counts.end() ? 0 : it->second;
}

std::string CallRecorder::LogText() const
{
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\n";
    return text;
}

void CallRecorder::Clear()
{
    m_counts.clear();
    m_lines.clear();
}
