// A plug-in that calls Warden.dll from its own DllMain, under the loader lock, as some plug-ins do. The
// host names what it does in two environment variables read at each call: WARDEN_PLUGIN_ATTACH and
// WARDEN_PLUGIN_DETACH, each "window" (EnsureHiddenWindow) or "context" (a shared context asked for and
// given back, with a reference of the manager's taken and let go).
//
// Before it calls the manager on detach it sets the event named by WARDEN_PLUGIN_DETACH_EVENT, if any,
// and pauses, so that another thread of the host can make its own request while this one holds the
// loader lock.
#include "Warden.h"

#include <windows.h>

#include <cstring>

namespace
{
const DWORD kDetachPauseMs = 300;

bool IsAction(const char* pszVariable, const char* pszAction)
{
    char szValue[32] = {};
    const DWORD dwLength = GetEnvironmentVariableA(pszVariable, szValue, sizeof(szValue));
    return dwLength > 0 && dwLength < sizeof(szValue) && std::strcmp(szValue, pszAction) == 0;
}

void AskForAContext()
{
    IResourceWarden* pManager = GetResourceWarden();
    IGLContext* pContext = pManager->GetSharedContext(GLContext());
    if (pContext)
    {
        pManager->ReleaseSharedContext(pContext);
        wglMakeCurrent(nullptr, nullptr);
    }
    pManager->Release();
}

void Act(const char* pszVariable)
{
    if (IsAction(pszVariable, "window"))
        GetContextWarden()->EnsureHiddenWindow();
    else if (IsAction(pszVariable, "context"))
        AskForAContext();
}

void SignalDetachAndPause()
{
    char szName[MAX_PATH] = {};
    const DWORD dwLength = GetEnvironmentVariableA("WARDEN_PLUGIN_DETACH_EVENT", szName, sizeof(szName));
    if (dwLength == 0 || dwLength >= sizeof(szName))
        return;
    HANDLE hEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, szName);
    if (!hEvent)
        return;
    SetEvent(hEvent);
    CloseHandle(hEvent);
    Sleep(kDetachPauseMs);
}
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        Act("WARDEN_PLUGIN_ATTACH");
    if (dwReason == DLL_PROCESS_DETACH)
    {
        SignalDetachAndPause();
        Act("WARDEN_PLUGIN_DETACH");
    }
    return TRUE;
}
