// Loading Warden.dll and holding the resource manager.
#include "WardenConnection.h"

#include "DynamicLogSwitch.h"
#include "HostText.h"
#include "LoadFailure.h"
#include "ModuleExport.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
// QueryInterface hands over a reference on success, so a non-null result must be released by
// whoever keeps it. A call that succeeds but leaves the pointer null counts as a failure, like an
// error code.
template <typename Interface>
Interface* Query(IUnknown* pObject, REFIID riid, const char* pszName)
{
    void* pInterface = nullptr;
    if (FAILED(pObject->QueryInterface(riid, &pInterface)) || !pInterface)
    {
        std::fprintf(stderr, "Warden.dll does not answer %s\n", pszName);
        return nullptr;
    }
    return static_cast<Interface*>(pInterface);
}

// A record's values are quoted, and a GL log ends its text with a line break, which would put the rest
// of the record on a line of its own: a line break just before a value's closing quote goes. The
// other lines of a record follow its first, indented under the prefix; one write per record, so that
// records of several threads do not interleave.
void CALLBACK PrintLogLine(void*, int, const char* pszLine)
{
    std::string sRecord = pszLine;
    // The search resumes at the position of the erased break, where the quote now stands, so
    // several breaks before one quote go only where each directly precedes a quote: 'abc\n'
    // becomes 'abc'.
    for (size_t n = sRecord.find("\n'"); n != std::string::npos; n = sRecord.find("\n'", n))
        sRecord.erase(n, 1);
    sRecord = "Warden: " + PrefixFollowingLines(sRecord, "Warden:     ") + "\n";
    std::fputs(sRecord.c_str(), stderr);
}
} // namespace

WardenConnection::WardenConnection()
    : m_hModule(nullptr), m_pManager(nullptr), m_pStatistics(nullptr), m_pLogger(nullptr)
{
}

// Works after an Open that stopped halfway, since whatever was not obtained is still null. The
// sink goes before the logger's reference does, and the module is freed last because the
// interfaces' Release code lies inside it.
WardenConnection::~WardenConnection()
{
    if (m_pLogger)
    {
        m_pLogger->RemoveSink(&PrintLogLine, nullptr);
        m_pLogger->Release();
    }
    if (m_pStatistics)
        m_pStatistics->Release();
    if (m_pManager)
        m_pManager->Release();
    if (m_hModule)
        FreeLibrary(m_hModule);
}

// Each step needs the one before: module, export, manager, its two interfaces, then the log. On
// failure, what was already obtained stays in the members for the destructor to release.
bool WardenConnection::Open(bool bLog)
{
    m_hModule = bLog ? LoadWithLog() : LoadLibraryA("Warden.dll");
    if (!m_hModule)
    {
        std::fprintf(stderr, "Warden.dll cannot be loaded: %s\n", DescribeLoadFailure("Warden.dll", GetLastError()).c_str());
        return false;
    }
    const PFN_GetResourceWarden pfnGetResourceWarden = ModuleExport<PFN_GetResourceWarden>(m_hModule, "GetResourceWarden");
    IResourceWarden* pWarden = pfnGetResourceWarden ? pfnGetResourceWarden() : nullptr;
    if (!pWarden)
    {
        std::fprintf(stderr, "Warden.dll gave no resource manager\n");
        return false;
    }
    // Each interface adds its own reference; the first one goes.
    m_pManager = Query<IResourceWardenExternalContext>(pWarden, IID_IResourceWardenExternalContext,
                                                       "IResourceWardenExternalContext");
    m_pStatistics = Query<IResourceWardenStatistics>(pWarden, IID_IResourceWardenStatistics, "IResourceWardenStatistics");
    // Released only after both queries, so that the manager is not left without a reference
    // between them. Both queries run even if the first fails, and each missing interface gets its
    // own message.
    pWarden->Release();
    return m_pManager && m_pStatistics && OpenLog();
}

HMODULE WardenConnection::LoadWithLog()
{
    // Must exist before LoadLibraryA, because the library reads its switches once, as it loads.
    const DynamicLogSwitch logSwitch;
    const HMODULE hModule = LoadLibraryA("Warden.dll");
    // Taken straight after the load, as the string and console calls below can change the thread's
    // last error.
    const DWORD dwError = GetLastError();
    if (!logSwitch.Failure().empty())
        std::fprintf(stderr, "example_host: --log: the library's log and timeline stay off: %s\n",
                     logSwitch.Failure().c_str());
    else
        std::printf("log: the library's diagnostic log is on for this run, in %s\n"
                    "log: the library's timeline is on for this run, written as it unloads, in %s\n",
                    DynamicLogSwitch::LogFilePath().c_str(), DynamicLogSwitch::TraceFilePath().c_str());
    SetLastError(dwError);
    return hModule;
}

bool WardenConnection::OpenLog()
{
    const PFN_GetGlobalLogger pfnGetGlobalLogger = ModuleExport<PFN_GetGlobalLogger>(m_hModule, "GetGlobalLogger");
    IGlobalLogger* pLogger = pfnGetGlobalLogger ? pfnGetGlobalLogger() : nullptr;
    if (!pLogger)
    {
        std::fprintf(stderr, "Warden.dll gave no logger\n");
        return false;
    }
    m_pLogger = Query<IGlobalLoggerSink>(pLogger, IID_IGlobalLoggerSink, "IGlobalLoggerSink");
    // A logger that refuses the sink is dropped at once, so a non-null m_pLogger means the sink is
    // attached. The destructor relies on that when it removes the same function and null context.
    if (m_pLogger && !m_pLogger->AddSink(&PrintLogLine, nullptr, LOG_WARNING))
    {
        m_pLogger->Release();
        m_pLogger = nullptr;
    }
    return m_pLogger != nullptr;
}

ResourceWardenStatistics WardenConnection::Statistics() const
{
    ResourceWardenStatistics statistics = {};
    // The structure's size is filled in before the call and again after a failed one, which also
    // wipes anything partly written. On failure every field but this one is therefore zero.
    statistics.nStructBytes = sizeof(statistics);
    if (!m_pStatistics || !m_pStatistics->GetStatistics(&statistics))
    {
        statistics = {};
        statistics.nStructBytes = sizeof(statistics);
    }
    return statistics;
}

bool WardenConnection::StatisticsWithin(std::chrono::milliseconds limit, ResourceWardenStatistics& statistics) const
{
    // Shared with the reading thread, which may outlive this call.
    struct Reading
    {
        std::mutex lock;
        std::condition_variable done;
        bool bDone = false;
        ResourceWardenStatistics statistics = {};
    };
    const auto pReading = std::make_shared<Reading>();
    // Detached, since joining a stuck reader would wait without limit. The lambda's copy of the
    // shared pointer keeps the mutex and the condition alive for a late reader.
    std::thread([this, pReading] {
        // Read before the lock is taken: a reader stuck while holding it would also block the
        // caller, which must regain the mutex to return from its timed wait.
        const ResourceWardenStatistics read = Statistics();
        std::lock_guard<std::mutex> guard(pReading->lock);
        pReading->statistics = read;
        pReading->bDone = true;
        pReading->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(pReading->lock);
    // The predicate covers a reader that finished before the wait began, as well as spurious
    // wake-ups. On a timeout the caller's structure is left untouched.
    if (!pReading->done.wait_for(guard, limit, [&] { return pReading->bDone; }))
        return false;
    statistics = pReading->statistics;
    return true;
}
