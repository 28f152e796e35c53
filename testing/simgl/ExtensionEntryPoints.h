// The extension entry points that the simulated driver serves through wglGetProcAddress: every
// entry point of the library's extension table (including the two AMD GPU-association functions)
// and a few read-back functions that let tests look at GL state.
#pragma once

#include <windows.h>

class ExtensionEntryPoints
{
public:
    // The function of that name, or null for a name the driver does not serve.
    static PROC Find(const char* pszName);
};
