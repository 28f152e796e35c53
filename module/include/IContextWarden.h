// IContextWarden: the context manager that GetContextWarden hands out, a second entry point beside
// the resource manager.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; results are
// 32-bit integers.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>
#include <unknwn.h>

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IContextWarden, "6DC81A62-7F53-408D-B44C-8CCFE0324660",
                    0x6DC81A62, 0x7F53, 0x408D, 0xB4, 0x4C, 0x8C, 0xCF, 0xE0, 0x32, 0x46, 0x60);

struct IContextWarden : public IUnknown
{
    // Slots 0-2: QueryInterface answers IUnknown and IContextWarden; AddRef and Release return 1 and
    // count nothing (the object lives as long as the library).

    // Slot 3: makes the resource manager's invisible window and its device context, with an OpenGL
    // pixel format, unless they exist; returns 0.
    virtual int STDMETHODCALLTYPE EnsureHiddenWindow() = 0;

    // Slot 4: makes no context current on the calling thread; wglMakeCurrent's result, non-zero on
    // success.
    virtual BOOL STDMETHODCALLTYPE ClearCurrentContext() = 0;
};

#pragma pack(pop)

#endif // __cplusplus
