// The logger's bool slots, and its sink, which is how a plug-in of another C++ runtime reads the log.
#include "MsvcPlugin.h"

namespace
{
// Checks the logger through its sink interface, with a callback that copies each line it gets into
// a record on the test's stack. The checks run in order on that one record: refused and accepted
// registrations, a message below the sink's level, one above it inside a scope, then removal. The
// call count carries over from step to step, so an extra or missing delivery shows up in a later
// check.
struct SinkRecord
{
    int nCalls;
    int nLevel;
    char szLine[512];
};

void CALLBACK RecordLine(void* pContext, int nLevel, const char* pszLine)
{
    SinkRecord* pRecord = static_cast<SinkRecord*>(pContext);
    ++pRecord->nCalls;
    pRecord->nLevel = nLevel;
    // Cuts the line at 511 characters and ends it with a zero; a longer one would lose the tail
    // that EndsWith looks for.
    lstrcpynA(pRecord->szLine, pszLine, sizeof(pRecord->szLine));
}

// A text shorter than the head fails at its own terminating zero, so nothing past it is read.
bool StartsWith(const char* pszText, const char* pszHead)
{
    for (; *pszHead; ++pszText, ++pszHead)
        if (*pszText != *pszHead)
            return false;
    return true;
}

bool EndsWith(const char* pszText, const char* pszTail)
{
    const int nText = lstrlenA(pszText);
    const int nTail = lstrlenA(pszTail);
    // The length test comes first, as a longer tail would put the start before the text.
    return nText >= nTail && StartsWith(pszText + nText - nTail, pszTail);
}
} // namespace

void CheckLoggerSlots(const PluginFixture& fixture)
{
    IGlobalLogger* pLogger = fixture.pExports->pfnGetGlobalLogger();
    IGlobalLoggerSink* pSink = NULL;
    CHECK(pLogger->QueryInterface(IID_PPV_ARGS(&pSink)) == S_OK && pSink == pLogger);
    if (!pSink)
        return;

    SinkRecord record = {};
    CHECK(!pSink->AddSink(NULL, &record, LOG_INFO));
    CHECK(!pSink->AddSink(RecordLine, &record, LOG_ERROR + 1));
    CHECK(pSink->AddSink(RecordLine, &record, LOG_WARNING));
    // The same callback and context a second time are refused.
    CHECK(!pSink->AddSink(RecordLine, &record, LOG_WARNING));

    const int keys[] = {LOG_KEY_TEXT};
    const char* values[] = {"below the sink's level"};
    CHECK(pSink->EnterScope("MsvcPlugin"));
    // Log succeeds even though the level keeps the message from the sink.
    CHECK(pSink->Log(LOG_INFO, keys, values, 1));
    CHECK(record.nCalls == 0);
    values[0] = "from the MSVC plug-in";
    CHECK(pSink->Log(LOG_ERROR, keys, values, 1));
    CHECK(!pSink->Log(LOG_ERROR, keys, values, 0));
    CHECK(pSink->LeaveScope());
    CHECK(!pSink->LeaveScope());
    // Still one call: neither the LOG_INFO message nor the one with zero entries arrived.
    CHECK(record.nCalls == 1 && record.nLevel == LOG_ERROR);
    CHECK(EndsWith(record.szLine, "] MsvcPlugin(): Text = 'from the MSVC plug-in'"));
    CHECK(StartsWith(record.szLine, "ERROR:  ["));

    // The sink holds a pointer to the local record, so it has to go before this function returns.
    CHECK(pSink->RemoveSink(RecordLine, &record));
    CHECK(!pSink->RemoveSink(RecordLine, &record));
    CHECK(pSink->Log(LOG_ERROR, keys, values, 1));
    CHECK(record.nCalls == 1);
    // A stream would have to be Warden.dll's own std::ostream; only the refusals can be asked here.
    CHECK(!pSink->AddStream(NULL, LOG_INFO));
    CHECK(!pSink->RemoveStream(NULL));
}
