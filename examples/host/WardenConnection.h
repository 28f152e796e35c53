// Warden.dll as the host loads it, from the host's own folder, holding one reference on the resource
// manager from start to end: the manager frees its cache when the last reference goes, and the
// effects take theirs only for the length of a call. What the cache did is read from the manager's
// statistics interface. The library's warnings and errors (a shader's compile or link log among them),
// which it writes while its DynamicLog switch is on, go to the host's standard error through a sink.
#pragma once

#include "Warden.h"

#include <chrono>

class WardenConnection
{
public:
    WardenConnection();
    ~WardenConnection();
    WardenConnection(const WardenConnection&) = delete;
    WardenConnection& operator=(const WardenConnection&) = delete;

    // False, with a message on stderr, when the DLL, its export or an interface of the manager is missing.
    // With bLog, the library is loaded with its diagnostic log and its timeline on.
    bool Open(bool bLog);

    // The manager with the operations on host contexts; null before Open.
    IResourceWardenExternalContext* Manager() const { return m_pManager; }

    // The cache's figures now, all zero when they cannot be read.
    ResourceWardenStatistics Statistics() const;
    // The same when the run leaves a thread stuck, which may hold the manager's locks: false when the
    // figures are not read within the time (the reading thread is then left to the process's end).
    bool StatisticsWithin(std::chrono::milliseconds limit, ResourceWardenStatistics& statistics) const;

private:
    HMODULE LoadWithLog();
    bool OpenLog();

    HMODULE m_hModule;
    IResourceWardenExternalContext* m_pManager;
    IResourceWardenStatistics* m_pStatistics;
    IGlobalLoggerSink* m_pLogger;
};
