// IGlobalLoggerSink: IGlobalLogger with sinks, plain callbacks that receive the logger's lines. A
// stream of AddStream must come from Warden.dll's own C++ runtime; a sink needs nothing but a
// function, so a plug-in built with any compiler can receive the log. Reached by QueryInterface on
// the logger that GetGlobalLogger hands out.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte).
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include "IGlobalLogger.h"

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IGlobalLoggerSink, "CD51CCF0-94C1-442D-8D61-A23551673285",
                    0xCD51CCF0, 0x94C1, 0x442D, 0x8D, 0x61, 0xA2, 0x35, 0x51, 0x67, 0x32, 0x85);

// A sink: called with the pContext it was registered with, the record's level (LOG_INFO to
// LOG_ERROR) and the record's line exactly as the log file holds it, without the line ending; the
// text is only valid during the call. It runs on the thread that wrote the record, under the
// logger's lock, so lines of different threads reach it one at a time; it must not call the logger.
typedef void(CALLBACK* PFN_LogSink)(void* pContext, int nLevel, const char* pszLine);

struct IGlobalLoggerSink : public IGlobalLogger
{
    // Slots 0-7: IGlobalLogger's. QueryInterface answers IUnknown, IGlobalLogger and
    // IGlobalLoggerSink.

    // Slot 8: registers the sink with its context at a minimum level (LOG_INFO to LOG_ERROR): it then
    // receives every record of that level and above, after the streams, in registration order. The
    // library writes its own records only while the DynamicLog switch is on. Sinks do not keep the
    // log file from being opened, as a registered stream does. False for a null sink, a level out of
    // range, or the same sink and context already at that level.
    virtual bool STDMETHODCALLTYPE AddSink(PFN_LogSink pfnSink, void* pContext, int nMinLevel) = 0;

    // Slot 9: takes the sink with that context out of the lowest level that holds it; false when no
    // level holds it. Once it returns, the sink is not called again for that registration. A plug-in
    // removes its sinks before the function or the context goes away (before its DLL is unloaded).
    virtual bool STDMETHODCALLTYPE RemoveSink(PFN_LogSink pfnSink, void* pContext) = 0;
};

#pragma pack(pop)

#endif // __cplusplus
