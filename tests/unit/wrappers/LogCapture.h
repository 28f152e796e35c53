// Turns the DynamicLog switch on for one test and collects every record the library writes meanwhile
// through a stream registered with the logger (which also keeps the log file closed).
#pragma once

#include "log/DynamicLog.h"
#include "IGlobalLogger.h"
#include "WardenExports.h"

#include <sstream>
#include <string>

class LogCapture
{
public:
    LogCapture() : m_bPrevious(g_bDynamicLog)
    {
        GetGlobalLogger()->AddStream(&m_stream, LOG_INFO);
        g_bDynamicLog = true;
    }
    ~LogCapture()
    {
        g_bDynamicLog = m_bPrevious;
        GetGlobalLogger()->RemoveStream(&m_stream);
    }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return m_stream.str(); }

    // Whether a record of the level carries exactly this text.
    bool HasRecord(const char* pszLevelPrefix, const std::string& text) const
    {
        std::istringstream lines(m_stream.str());
        const std::string wanted = "Text = '" + text + "'";
        for (std::string line; std::getline(lines, line);)
        {
            if (line.find(pszLevelPrefix) != std::string::npos && line.find(wanted) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    bool m_bPrevious;
    std::ostringstream m_stream;
};
