// GlobalLogger: scope stacks, record lines and the log file in the documents folder.
#include "log/GlobalLogger.h"

#include "platform/CriticalSectionGuard.h"
#include "log/DynamicLog.h"
#include "log/LogFolder.h"
#include "platform/InterfaceTable.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <ostream>

namespace
{
// The one logger whose destructor has run. Constant-initialised and trivially destructible, so it is
// still readable while and after the library's other static objects are destroyed; the dead
// object itself is never read. One slot is enough: the library has one logger, and a logger built
// again at the same address clears it.
std::atomic<const IGlobalLogger*> s_pDestroyedLogger{nullptr};

const IID* const kLoggerIds[] = {&IID_IGlobalLogger, &IID_IGlobalLoggerSink};

const char* const kLevelPrefixes[] = {"INFO:   ", "WARNING:", "ERROR:  "};
const char* const kKeyNames[] = {"Text", "SrcFile", "Timestamp", "GLContext"};

const char* KeyName(int nKey)
{
    return nKey >= 0 && nKey < static_cast<int>(std::size(kKeyNames)) ? kKeyNames[nKey] : "Unknown";
}

std::string TimeText(const SYSTEMTIME& now)
{
    char szTime[16];
    std::snprintf(szTime, sizeof szTime, "%02d:%02d:%02d.%03d", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    return szTime;
}

std::string DateText(const SYSTEMTIME& now)
{
    char szDate[16];
    std::snprintf(szDate, sizeof szDate, "%02d/%02d/%02d ", now.wYear % 100, now.wMonth, now.wDay);
    return szDate;
}

unsigned long long CurrentThreadId()
{
    return GetCurrentThreadId();
}

std::string ThreadText()
{
    char szThread[24];
    std::snprintf(szThread, sizeof szThread, "%llx", CurrentThreadId());
    return szThread;
}

std::string ScopePath(const std::vector<std::string>& scopes)
{
    std::string path;
    for (const std::string& scope : scopes)
    {
        if (!path.empty())
            path += "::";
        path += scope;
        path += "()";
    }
    return path;
}

std::string RecordText(const int* pKeys, const char* const* ppValues, int nCount)
{
    std::string record;
    for (int i = 0; i < nCount; ++i)
    {
        if (i > 0)
            record += "; ";
        record += KeyName(pKeys[i]);
        record += " = '";
        record += ppValues[i] ? ppValues[i] : "";
        record += "'";
    }
    return record;
}

// A plug-in's stream may have exceptions enabled; its failure must neither escape the slot nor keep
// the line from the streams after it.
void WriteLine(std::ostream& stream, const std::string& line)
{
    try
    {
        stream.write(line.data(), static_cast<std::streamsize>(line.size()));
        stream.put('\n');
        stream.flush();
    }
    catch (...)
    {
    }
}

// Streams and sinks are registered once per level, and taken out of the lowest level that holds them.
template <typename Output>
bool AddOnce(std::vector<Output>& outputs, const Output& output)
{
    if (std::find(outputs.begin(), outputs.end(), output) != outputs.end())
        return false;
    outputs.push_back(output);
    return true;
}

template <typename Output, size_t N>
bool RemoveFromLowest(std::vector<Output> (&lists)[N], const Output& output)
{
    for (std::vector<Output>& outputs : lists)
    {
        const auto it = std::find(outputs.begin(), outputs.end(), output);
        if (it != outputs.end())
        {
            outputs.erase(it);
            return true;
        }
    }
    return false;
}

bool IsMinLevel(int nLevel)
{
    return nLevel >= LOG_INFO && nLevel <= LOG_ERROR;
}
} // namespace

GlobalLogger::GlobalLogger() : m_pLogFile(nullptr)
{
    const IGlobalLogger* pSelf = this;
    s_pDestroyedLogger.compare_exchange_strong(pSelf, nullptr);
}

// Operations on a destroyed logger do nothing (see s_pDestroyedLogger). Streams are neither flushed
// nor closed: the logger does not own them.
GlobalLogger::~GlobalLogger()
{
    s_pDestroyedLogger = this;
}

bool GlobalLogger::IsDestroyed(const IGlobalLogger* pLogger)
{
    return pLogger && pLogger == s_pDestroyedLogger.load();
}

template <typename Work>
bool GlobalLogger::RunSlot(Work work)
{
    if (IsDestroyed(this))
        return false;
    try
    {
        return work();
    }
    catch (...)
    {
        return false;
    }
}

HRESULT GlobalLogger::QueryInterface(REFIID riid, void** ppv)
{
    return QueryInterfaceByTable(this, riid, ppv, kLoggerIds);
}

ULONG GlobalLogger::AddRef()
{
    return 1;
}

ULONG GlobalLogger::Release()
{
    return 1;
}

bool GlobalLogger::EnterScope(const char* pszScopeName)
{
    return RunSlot([&] {
        CriticalSectionGuard guard(m_lock);
        CurrentThreadState().scopes.emplace_back(pszScopeName ? pszScopeName : "");
        return true;
    });
}

bool GlobalLogger::LeaveScope()
{
    return RunSlot([&] {
        CriticalSectionGuard guard(m_lock);
        const auto state = m_threads.find(CurrentThreadId());
        if (state == m_threads.end())
            return false;
        // An entry without a scope is what an enter that ran out of memory left behind.
        const bool bHadScope = !state->second.scopes.empty();
        if (bHadScope)
            state->second.scopes.pop_back();
        // A thread's entry lives only while it has a scope open: hosts churn threads for hours.
        if (state->second.scopes.empty())
            m_threads.erase(state);
        return bHadScope;
    });
}

size_t GlobalLogger::ScopeDepth()
{
    CriticalSectionGuard guard(m_lock);
    const auto state = m_threads.find(CurrentThreadId());
    return state == m_threads.end() ? 0 : state->second.scopes.size();
}

void GlobalLogger::LeaveScopesDownTo(size_t nDepth)
{
    while (ScopeDepth() > nDepth && LeaveScope())
    {
    }
}

size_t GlobalLogger::ThreadEntryCount()
{
    CriticalSectionGuard guard(m_lock);
    return m_threads.size();
}

bool GlobalLogger::Log(int nLevel, const int* pKeys, const char* const* ppValues, int nCount)
{
    return RunSlot([&] {
        if (g_bDynamicLog && CountStreams() == 0)
            OpenLogFile();
        if (nCount <= 0 || !pKeys || !ppValues)
            return false;

        SYSTEMTIME now;
        GetSystemTime(&now);
        const std::string time = TimeText(now);
        const std::string thread = ThreadText();
        const std::string record = RecordText(pKeys, ppValues, nCount);

        CriticalSectionGuard guard(m_lock);
        if (nLevel < LOG_INFO)
            return true;
        const auto state = m_threads.find(CurrentThreadId());
        const std::string scopePath = state == m_threads.end() ? ScopePath({}) : ScopePath(state->second.scopes);
        const int nTopList = std::min(nLevel, static_cast<int>(LOG_ERROR));
        const std::string line = std::string(kLevelPrefixes[nTopList]) + "[" + thread + " : " + time + "] "
            + scopePath + ": " + record;
        for (int nList = LOG_INFO; nList <= nTopList; ++nList)
            for (std::ostream* pStream : m_streams[nList])
                WriteLine(*pStream, line);
        // By index: a sink that breaks its contract and registers or removes one from inside the
        // call must not invalidate the walk.
        for (int nList = LOG_INFO; nList <= nTopList; ++nList)
            for (size_t i = 0; i < m_sinks[nList].size(); ++i)
            {
                const Sink sink = m_sinks[nList][i];
                sink.pfnSink(sink.pContext, nTopList, line.c_str());
            }
        return true;
    });
}

bool GlobalLogger::AddStream(std::ostream* pStream, int nMinLevel)
{
    return RunSlot([&] {
        if (!pStream || !IsMinLevel(nMinLevel))
            return false;
        CriticalSectionGuard guard(m_lock);
        if (!AddOnce(m_streams[nMinLevel], pStream))
            return false;
        SYSTEMTIME now;
        GetSystemTime(&now);
        WriteLine(*pStream, "LOGGING STARTED [" + DateText(now) + TimeText(now) + "]");
        return true;
    });
}

bool GlobalLogger::RemoveStream(std::ostream* pStream)
{
    return RunSlot([&] {
        CriticalSectionGuard guard(m_lock);
        return RemoveFromLowest(m_streams, pStream);
    });
}

bool GlobalLogger::AddSink(PFN_LogSink pfnSink, void* pContext, int nMinLevel)
{
    return RunSlot([&] {
        if (!pfnSink || !IsMinLevel(nMinLevel))
            return false;
        CriticalSectionGuard guard(m_lock);
        return AddOnce(m_sinks[nMinLevel], Sink{pfnSink, pContext});
    });
}

bool GlobalLogger::RemoveSink(PFN_LogSink pfnSink, void* pContext)
{
    return RunSlot([&] {
        CriticalSectionGuard guard(m_lock);
        return RemoveFromLowest(m_sinks, Sink{pfnSink, pContext});
    });
}

void GlobalLogger::AttachLogFile(std::ofstream* pLogFile)
{
    CriticalSectionGuard guard(m_lock);
    m_pLogFile = pLogFile;
}

void GlobalLogger::DetachLogFile(std::ofstream* pLogFile)
{
    CriticalSectionGuard guard(m_lock);
    for (std::vector<std::ostream*>& streams : m_streams)
        streams.erase(std::remove(streams.begin(), streams.end(), pLogFile), streams.end());
    if (m_pLogFile == pLogFile)
        m_pLogFile = nullptr;
}

// Runs under the lock, so a thread that comes second finds the file open and leaves it alone.
void GlobalLogger::OpenLogFile()
{
    CriticalSectionGuard guard(m_lock);
    if (!m_pLogFile || m_pLogFile->is_open())
        return;
    const std::wstring path = LogFolderFile(L"Warden.log");
    if (path.empty())
        return;
    // Text mode stores every line feed as CR LF; the runtime opens files without a share restriction,
    // so the log can be read while it is written.
    m_pLogFile->open(path.c_str(), std::ios::out | std::ios::trunc);
    if (m_pLogFile->is_open())
        AddStream(m_pLogFile, LOG_INFO);
}

// The lists' sizes are read under the lock: a list may be growing on another thread.
size_t GlobalLogger::CountStreams()
{
    CriticalSectionGuard guard(m_lock);
    size_t nStreams = 0;
    for (const std::vector<std::ostream*>& streams : m_streams)
        nStreams += streams.size();
    return nStreams;
}

GlobalLogger::ThreadLogState& GlobalLogger::CurrentThreadState()
{
    const unsigned long long threadId = CurrentThreadId();
    return m_threads.try_emplace(threadId, ThreadLogState{threadId, {}}).first->second;
}
