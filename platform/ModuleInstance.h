// The library's module handle, null until the first DllMain call, and whether the library is being
// unloaded (its DLL_PROCESS_DETACH has begun).
#pragma once

#include <windows.h>

extern HINSTANCE g_hInstance;

HINSTANCE GetModuleInstance();

// Set by DllMain at DLL_PROCESS_DETACH: from then on a reference to the module no longer keeps its image,
// so nothing may count on running library code after DllMain returns.
void MarkModuleDetaching();
bool IsModuleDetaching();
