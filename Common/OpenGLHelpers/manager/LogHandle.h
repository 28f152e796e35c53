// LogHandle: how the log writes a Win32 or WGL handle: as the 32-bit number it is, with %x, or with
// "0x%d" where the records have always shown a rendering context's decimal value after 0x.
#pragma once

#include <windows.h>

inline unsigned LogHandle(const void* hHandle)
{
    return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hHandle));
}

inline int LogHandleDecimal(const void* hHandle)
{
    return static_cast<int>(LogHandle(hHandle));
}
