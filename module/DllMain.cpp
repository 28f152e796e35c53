// Warden.dll's entry routine.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "platform/ModuleInstance.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved)
{
    // Whatever the reference count, the manager lets go while every singleton is still alive. After a
    // FreeLibrary (no reserved pointer) nobody can use what it made, so everything goes; at process
    // exit the other threads are gone already and it frees what it can.
    if (dwReason == DLL_PROCESS_DETACH)
    {
        MarkModuleDetaching();
        if (pReserved)
            g_resourceWarden.Free();
        else
            g_resourceWarden.Unload();
    }
    else if (dwReason == DLL_THREAD_DETACH)
    {
        g_resourceWarden.LetGoOfEndingThreadsContext();
    }
    g_hInstance = hInstance;
    return TRUE;
}
