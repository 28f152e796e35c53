// Warden.dll's exports through Warden.lib under /DELAYLOAD:Warden.dll: the DLL is loaded at the first
// call of an export, through DelayLoadHelper.cpp.
#include "MsvcPlugin.h"

const char* const kExportsRoute = "Warden.lib, delay-loaded";

bool ReachExports(WardenExports* pExports)
{
    if (GetModuleHandleA("Warden.dll"))
        return false;
    pExports->pfnGetContextWarden = GetContextWarden;
    pExports->pfnGetGlobalLogger = GetGlobalLogger;
    pExports->pfnGetResourceWarden = GetResourceWarden;
    return pExports->pfnGetGlobalLogger() && GetModuleHandleA("Warden.dll");
}

void EndProcess(UINT nExitCode)
{
    EndWithoutDetach(nExitCode);
}
