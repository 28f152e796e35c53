// The log file stream's link to its logger.
#include "log/LogFileStream.h"

LogFileStream::LogFileStream(GlobalLogger& logger) : m_pLogger(&logger)
{
    m_pLogger->AttachLogFile(this);
}

LogFileStream::~LogFileStream()
{
    // Leaves no pointer to this stream behind in the logger, so nothing writes to it once closed.
    if (!GlobalLogger::IsDestroyed(m_pLogger))
        m_pLogger->DetachLogFile(this);
}
