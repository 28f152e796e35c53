// Warden.dll as the host loads it, from the host's own folder, holding one reference on the resource
// manager from start to end: the manager frees its cache when the last reference goes, and the
// effects take theirs only for the length of a call.
#pragma once

#include "Warden.h"

class WardenConnection
{
public:
    WardenConnection();
    ~WardenConnection();
    WardenConnection(const WardenConnection&) = delete;
    WardenConnection& operator=(const WardenConnection&) = delete;

    // False, with a message on stdout, when the DLL, its export or the manager's interface is missing.
    bool Open();

    // The manager with the operations on host contexts; null before Open.
    IResourceWardenExternalContext* Manager() const { return m_pManager; }

private:
    HMODULE m_hModule;
    IResourceWardenExternalContext* m_pManager;
};
