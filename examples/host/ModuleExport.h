// A function a loaded DLL exports, as the pointer type it is declared with; null when it is missing.
#pragma once

#include <windows.h>

template <typename Function>
Function ModuleExport(HMODULE hModule, const char* pszName)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
}
