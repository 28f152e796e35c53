// IGlobalLogger: the diagnostic logger that GetGlobalLogger hands out. It keeps a stack of named
// trace scopes per thread and writes one text line per record to the streams registered with it.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte). Any thread may call any operation; lines of different threads never interleave.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>
#include <unknwn.h>

#include <iosfwd>

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IGlobalLogger, "531C7C08-3AE8-4AC0-9F44-8B70220F0F8D",
                    0x531C7C08, 0x3AE8, 0x4AC0, 0x9F, 0x44, 0x8B, 0x70, 0x22, 0x0F, 0x0F, 0x8D);

// Record levels. A stream registered at a minimum level receives records of that level and above.
enum LogLevel
{
    LOG_INFO = 0,
    LOG_WARNING = 1,
    LOG_ERROR = 2
};

// Keys of a record's values; any other value is written as "Unknown".
enum LogKey
{
    LOG_KEY_TEXT = 0,
    LOG_KEY_SRCFILE = 1,
    LOG_KEY_TIMESTAMP = 2,
    LOG_KEY_GLCONTEXT = 3
};

struct IGlobalLogger : public IUnknown
{
    // Slots 0-2: QueryInterface answers IUnknown, IGlobalLogger and IGlobalLoggerSink; AddRef and
    // Release return 1 and count nothing (the object lives as long as the library).

    // Slot 3: pushes a copy of the name (null counts as empty) on the calling thread's scope stack;
    // true.
    virtual bool STDMETHODCALLTYPE EnterScope(const char* pszScopeName) = 0;

    // Slot 4: pops the calling thread's innermost scope; false when it has none open.
    virtual bool STDMETHODCALLTYPE LeaveScope() = 0;

    // Slot 5: writes one line with the calling thread's scope path and the nCount key/value pairs
    // (values unchanged) to every stream registered at nLevel or below, and flushes each. A negative
    // level writes nothing; a level above LOG_ERROR is written as LOG_ERROR. False, with nothing
    // written, when nCount is 0 or less or an array is null.
    virtual bool STDMETHODCALLTYPE Log(int nLevel, const int* pKeys, const char* const* ppValues, int nCount) = 0;

    // Slot 6: registers a stream at a minimum level (LOG_INFO to LOG_ERROR) and writes a
    // "LOGGING STARTED" line to it; false for a null stream, a level out of range, or a stream already
    // at that level. The logger does not own the stream. It must be a std::ostream of the same C++
    // runtime as Warden.dll: a plug-in built with another compiler or standard library cannot pass
    // its streams, and registers a sink (IGlobalLoggerSink) instead.
    virtual bool STDMETHODCALLTYPE AddStream(std::ostream* pStream, int nMinLevel) = 0;

    // Slot 7: takes the stream out of the lowest level that holds it; false when no level holds it.
    virtual bool STDMETHODCALLTYPE RemoveStream(std::ostream* pStream) = 0;
};

#pragma pack(pop)

#endif // __cplusplus
