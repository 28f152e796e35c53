// Loading Warden.dll and holding the resource manager.
#include "WardenConnection.h"

#include <cstdio>

WardenConnection::WardenConnection() : m_hModule(nullptr), m_pManager(nullptr)
{
}

WardenConnection::~WardenConnection()
{
    if (m_pManager)
        m_pManager->Release();
    if (m_hModule)
        FreeLibrary(m_hModule);
}

bool WardenConnection::Open()
{
    m_hModule = LoadLibraryA("Warden.dll");
    if (!m_hModule)
    {
        std::printf("Warden.dll could not be loaded (error %lu)\n", GetLastError());
        return false;
    }
    const PFN_GetResourceWarden pfnGetResourceWarden = reinterpret_cast<PFN_GetResourceWarden>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, "GetResourceWarden")));
    IResourceWarden* pWarden = pfnGetResourceWarden ? pfnGetResourceWarden() : nullptr;
    if (!pWarden)
    {
        std::printf("Warden.dll gave no resource manager\n");
        return false;
    }
    // The interface with the host-context operations adds its own reference; the first one goes.
    void* pManager = nullptr;
    const HRESULT hr = pWarden->QueryInterface(IID_IResourceWardenExternalContext, &pManager);
    pWarden->Release();
    if (FAILED(hr) || !pManager)
    {
        std::printf("the resource manager does not answer IResourceWardenExternalContext\n");
        return false;
    }
    m_pManager = static_cast<IResourceWardenExternalContext*>(pManager);
    return true;
}
