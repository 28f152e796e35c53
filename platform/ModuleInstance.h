// The library's module handle, null until the first DllMain call.
#pragma once

#include <windows.h>

extern HINSTANCE g_hInstance;

HINSTANCE GetModuleInstance();
