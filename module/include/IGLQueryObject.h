// IGLQueryObject: a query object the resource manager made, counting passed samples or timing GPU
// work. It has no interface ID of its own.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte); GLenum is 32-bit. Operations run on the thread that has the query's context current.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>
#include <unknwn.h>
#include <GL/gl.h>

#pragma pack(push, 4)

struct IGLQueryObject : public IUnknown
{
    // Slots 0-2: QueryInterface always returns E_FAIL and leaves the out-pointer as it was; AddRef and
    // Release return 1 and count nothing (the resource manager owns the query).

    // Slot 3: starts the query on GL_SAMPLES_PASSED or GL_TIME_ELAPSED; false for another target or
    // while another query of the context runs on that target.
    virtual bool STDMETHODCALLTYPE Begin(GLenum target) = 0;

    // Slot 4: ends the query running on the target of the last Begin; false when none runs there.
    virtual bool STDMETHODCALLTYPE End() = 0;

    // Slot 5: the sample count or the elapsed nanoseconds. Without bWait, false (nothing written)
    // while the result is not available; with bWait, blocks until it is. Before any Begin the result
    // is -1.
    virtual bool STDMETHODCALLTYPE GetResult(INT64* pnResult, bool bWait) = 0;

    // Slot 6: the query has a GL name and a context.
    virtual bool STDMETHODCALLTYPE IsValid() = 0;
};

#pragma pack(pop)

#endif // __cplusplus
