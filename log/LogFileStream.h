// LogFileStream: the output file stream behind Warden.log, constructed closed; only the logger
// opens it, at the first record that finds no stream registered.
#pragma once

#include "log/GlobalLogger.h"

#include <fstream>

class LogFileStream : public std::ofstream
{
public:
    // The logger must be constructed before this stream and destroyed after it, as the library's
    // static objects are.
    explicit LogFileStream(GlobalLogger& logger = g_globalLogger);
    ~LogFileStream();

    LogFileStream(const LogFileStream&) = delete;
    LogFileStream& operator=(const LogFileStream&) = delete;

private:
    GlobalLogger* m_pLogger;
};

// The library's log file stream, defined with the other singletons after g_globalLogger.
extern LogFileStream g_logFile;
