// GlobalLogger: the process-wide diagnostic log behind IGlobalLoggerSink, with a scope stack per
// thread and, per minimum level, a list of output streams and a list of sinks.
#pragma once

#include "IGlobalLoggerSink.h"
#include "platform/CriticalSection.h"

#include <windows.h>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class GlobalLogger : public IGlobalLoggerSink
{
public:
    GlobalLogger();
    ~GlobalLogger();

    GlobalLogger(const GlobalLogger&) = delete;
    GlobalLogger& operator=(const GlobalLogger&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    bool STDMETHODCALLTYPE EnterScope(const char* pszScopeName) override;
    bool STDMETHODCALLTYPE LeaveScope() override;
    bool STDMETHODCALLTYPE Log(int nLevel, const int* pKeys, const char* const* ppValues, int nCount) override;
    bool STDMETHODCALLTYPE AddStream(std::ostream* pStream, int nMinLevel) override;
    bool STDMETHODCALLTYPE RemoveStream(std::ostream* pStream) override;
    bool STDMETHODCALLTYPE AddSink(PFN_LogSink pfnSink, void* pContext, int nMinLevel) override;
    bool STDMETHODCALLTYPE RemoveSink(PFN_LogSink pfnSink, void* pContext) override;

    // The file stream that OpenLogFile opens attaches itself once it is constructed and detaches
    // before it is destroyed, which also takes it out of the stream lists.
    void AttachLogFile(std::ofstream* pLogFile);
    void DetachLogFile(std::ofstream* pLogFile);

    // The calling thread's open scopes, and leaving them down to nDepth: for code that jumped over the
    // scopes it had opened (a fault caught by a guard skips their destructors).
    size_t ScopeDepth();
    void LeaveScopesDownTo(size_t nDepth);
    // For tests: the threads that have a scope open.
    size_t ThreadEntryCount();

    // True when pLogger is a GlobalLogger whose destructor has run. At unload the ResourceWarden is
    // destroyed after the logger and still logs; this is how its scopes learn to stay silent.
    static bool IsDestroyed(const IGlobalLogger* pLogger);

private:
    struct ThreadLogState
    {
        unsigned long long threadId;
        std::vector<std::string> scopes;
    };

    struct Sink
    {
        PFN_LogSink pfnSink;
        void* pContext;

        bool operator==(const Sink& other) const { return pfnSink == other.pfnSink && pContext == other.pContext; }
    };

    // Checks that the logger is alive and keeps exceptions from crossing the slot.
    template <typename Work>
    bool RunSlot(Work work);

    void OpenLogFile();
    size_t CountStreams();
    ThreadLogState& CurrentThreadState();

    CriticalSection m_lock{0, LockRank::Logger, "the log"};
    std::vector<std::ostream*> m_streams[LOG_ERROR + 1];
    std::vector<Sink> m_sinks[LOG_ERROR + 1];
    std::map<unsigned long long, ThreadLogState> m_threads;
    std::ofstream* m_pLogFile;
};

// The library's logger, defined with the other singletons.
extern GlobalLogger g_globalLogger;
