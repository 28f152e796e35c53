// Warden.dll's entry routine.
#include "Common/OpenGLHelpers/ResourceWarden.h"
#include "platform/ModuleInstance.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    // Whatever the reference count and however the process detaches (FreeLibrary or exit), the
    // manager frees what it can while every singleton is still alive.
    if (dwReason == DLL_PROCESS_DETACH)
        g_resourceWarden.Free();
    g_hInstance = hInstance;
    return TRUE;
}
