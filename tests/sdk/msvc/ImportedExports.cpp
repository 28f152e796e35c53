// Warden.dll's exports bound at load through the import library, Warden.lib.
#include "MsvcPlugin.h"

const char* const kExportsRoute = "Warden.lib";

bool ReachExports(WardenExports* pExports)
{
    pExports->pfnGetContextWarden = GetContextWarden;
    pExports->pfnGetGlobalLogger = GetGlobalLogger;
    pExports->pfnGetResourceWarden = GetResourceWarden;
    return true;
}

void EndProcess(UINT nExitCode)
{
    EndWithoutDetach(nExitCode);
}
