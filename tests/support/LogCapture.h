// Turns the DynamicLog switch on for its life and collects every record the library writes meanwhile,
// of every level, through a stream registered with the logger (which also keeps the log file closed).
#pragma once

#include "support/ScopedDynamicLog.h"

#include <sstream>
#include <string>
#include <vector>

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written, as whole lines.
    std::string Text() const;
    // The Text value of every record, in order.
    std::vector<std::string> Texts() const;
    // Records whose text is exactly text.
    int Count(const std::string& text) const;
    // Whole lines, with level and scope path, for the records whose text is exactly text.
    std::vector<std::string> Lines(const std::string& text) const;
    // Whether a record of the level ("ERROR", "WARNING", ...) has exactly this text.
    bool HasRecord(const char* pszLevel, const std::string& text) const;

private:
    ScopedDynamicLog m_switch;
    std::ostringstream m_stream;
};
