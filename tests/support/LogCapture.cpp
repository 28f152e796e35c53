// Collecting and reading the records written while a test logs.
#include "support/LogCapture.h"

#include "IGlobalLogger.h"
#include "WardenExports.h"

#include <algorithm>

namespace
{
// Registers a string stream with the global logger and answers questions about the records by
// searching its text. The two markers enclose the text value within a record's line, so the
// searches depend on that exact layout. Each query reads the stream afresh and sees what has been
// written up to then.
const std::string kTextStart = "Text = '";
const std::string kTextEnd = "'; SrcFile = '";
} // namespace

LogCapture::LogCapture() : m_switch(true)
{
    GetGlobalLogger()->AddStream(&m_stream, LOG_INFO);
}

LogCapture::~LogCapture()
{
    // Runs before the members are destroyed, so the logger drops its pointer while m_stream still
    // exists.
    GetGlobalLogger()->RemoveStream(&m_stream);
}

std::string LogCapture::Text() const
{
    return m_stream.str();
}

std::vector<std::string> LogCapture::Texts() const
{
    std::vector<std::string> texts;
    std::istringstream lines(m_stream.str());
    for (std::string line; std::getline(lines, line);)
    {
        // The first start marker and the last end marker are taken, so a text that itself contains
        // the end marker stays whole. The size check skips lines where the markers overlap, which
        // would make the unsigned length wrap.
        const size_t nStart = line.find(kTextStart);
        const size_t nEnd = line.rfind(kTextEnd);
        if (nStart != std::string::npos && nEnd != std::string::npos && nEnd >= nStart + kTextStart.size())
            texts.push_back(line.substr(nStart + kTextStart.size(), nEnd - nStart - kTextStart.size()));
    }
    return texts;
}

int LogCapture::Count(const std::string& text) const
{
    const std::vector<std::string> texts = Texts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

std::vector<std::string> LogCapture::Lines(const std::string& text) const
{
    std::vector<std::string> found;
    std::istringstream lines(m_stream.str());
    // Searching for the text with both markers around it makes the match exact: "trim" does not
    // find a record whose text is "trim done".
    for (std::string line; std::getline(lines, line);)
        if (line.find(kTextStart + text + kTextEnd) != std::string::npos)
            found.push_back(line);
    return found;
}

bool LogCapture::HasRecord(const char* pszLevel, const std::string& text) const
{
    const std::vector<std::string> lines = Lines(text);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(pszLevel, 0) == 0; });
}
