// HostContextTurns: one turn of a host that makes a context, has a plug-in use it with a texture and a
// buffer through Warden.dll, and deletes it, the context either named to GetSharedContext or lent
// through the external-context operations; for the test and the benchmark of contexts that come and go.
#pragma once

#include "Warden.h"

#include <windows.h>

#include <string>

class HostContextTurns
{
public:
    // hHostDC: the host's device context, with a pixel format, that its contexts are made on.
    HostContextTurns(IResourceWardenExternalContext& warden, HDC hHostDC) : m_warden(warden), m_hHostDC(hHostDC) {}

    // Each is empty when every step of the turn worked, and otherwise names the first that failed.
    // The plug-in names the host's context, and the host deletes it once the plug-in gave it back and
    // let go of it.
    std::string Named();
    // The host lends its context for one use, then deletes it.
    std::string Lent();

private:
    std::string UseObjectsOn(IGLContext* pContext);

    IResourceWardenExternalContext& m_warden;
    HDC m_hHostDC;
};
