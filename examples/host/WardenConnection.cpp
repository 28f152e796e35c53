// Loading Warden.dll and holding the resource manager.
#include "WardenConnection.h"

#include "LoadFailure.h"

#include <cstdio>

namespace
{
template <typename Interface>
Interface* Query(IUnknown* pObject, REFIID riid, const char* pszName)
{
    void* pInterface = nullptr;
    if (FAILED(pObject->QueryInterface(riid, &pInterface)) || !pInterface)
    {
        std::fprintf(stderr, "the resource manager does not answer %s\n", pszName);
        return nullptr;
    }
    return static_cast<Interface*>(pInterface);
}
} // namespace

WardenConnection::WardenConnection() : m_hModule(nullptr), m_pManager(nullptr), m_pStatistics(nullptr)
{
}

WardenConnection::~WardenConnection()
{
    if (m_pStatistics)
        m_pStatistics->Release();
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
        std::fprintf(stderr, "Warden.dll cannot be loaded: %s\n", DescribeLoadFailure("Warden.dll", GetLastError()).c_str());
        return false;
    }
    const PFN_GetResourceWarden pfnGetResourceWarden = reinterpret_cast<PFN_GetResourceWarden>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, "GetResourceWarden")));
    IResourceWarden* pWarden = pfnGetResourceWarden ? pfnGetResourceWarden() : nullptr;
    if (!pWarden)
    {
        std::fprintf(stderr, "Warden.dll gave no resource manager\n");
        return false;
    }
    // Each interface adds its own reference; the first one goes.
    m_pManager = Query<IResourceWardenExternalContext>(pWarden, IID_IResourceWardenExternalContext,
                                                       "IResourceWardenExternalContext");
    m_pStatistics = Query<IResourceWardenStatistics>(pWarden, IID_IResourceWardenStatistics, "IResourceWardenStatistics");
    pWarden->Release();
    return m_pManager && m_pStatistics;
}

ResourceWardenStatistics WardenConnection::Statistics() const
{
    ResourceWardenStatistics statistics = {};
    statistics.nStructBytes = sizeof(statistics);
    if (!m_pStatistics || !m_pStatistics->GetStatistics(&statistics))
    {
        statistics = {};
        statistics.nStructBytes = sizeof(statistics);
    }
    return statistics;
}
