// The trace file, written once at unload.
#include "log/TraceFile.h"

#include "log/LogFolder.h"

#include <new>
#include <string>

TraceFile::TraceFile(const TraceRecorder& recorder) : m_recorder(recorder) {}

// Runs under the loader lock: the write waits for no other thread, since it reads the buffers without
// their writers' help.
TraceFile::~TraceFile()
{
    if (!g_bDynamicTrace)
        return;
    g_bDynamicTrace = false;
    try
    {
        const std::wstring path = LogFolderFile(L"Warden.trace.json");
        if (!path.empty())
            m_recorder.Write(path.c_str());
    }
    catch (const std::bad_alloc&)
    {
    }
}
