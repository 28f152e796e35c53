// Warden.dll's exports looked up by name after LoadLibrary, as a host's plug-ins mostly do.
#include "MsvcPlugin.h"

const char* const kExportsRoute = "LoadLibrary";

namespace
{
HMODULE s_hModule = NULL;
} // namespace

bool ReachExports(WardenExports* pExports)
{
    // Nothing may have loaded the library before: this build must not import it.
    if (GetModuleHandleA("Warden.dll"))
        return false;
    const HMODULE hModule = LoadLibraryA("Warden.dll");
    if (!hModule)
        return false;
    s_hModule = hModule;
    pExports->pfnGetContextWarden =
        reinterpret_cast<PFN_GetContextWarden>(GetProcAddress(hModule, "GetContextWarden"));
    pExports->pfnGetGlobalLogger = reinterpret_cast<PFN_GetGlobalLogger>(GetProcAddress(hModule, "GetGlobalLogger"));
    pExports->pfnGetResourceWarden =
        reinterpret_cast<PFN_GetResourceWarden>(GetProcAddress(hModule, "GetResourceWarden"));
    return pExports->pfnGetContextWarden && pExports->pfnGetGlobalLogger && pExports->pfnGetResourceWarden;
}

// As a host unloads its plug-ins, and they the library, before it exits.
void EndProcess(UINT nExitCode)
{
    if (s_hModule)
        FreeLibrary(s_hModule);
    ExitProcess(nExitCode);
}
