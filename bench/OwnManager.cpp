// The benchmarks' own manager and its context.
#include "OwnManager.h"

#include "platform/ModuleInstance.h"

#include <cstdio>

OwnManager::OwnManager() : m_window(), m_warden(m_window), m_pContext(nullptr)
{
    // DllMain never runs in a benchmark; the invisible window registers its class with this module.
    g_hInstance = GetModuleHandleA(nullptr);
    m_warden.AddRef();
    m_pContext = m_warden.GetSharedContext(GLContext());
    if (!m_pContext)
        std::fprintf(stderr, "the manager gave no context (error %lu)\n", GetLastError());
}

OwnManager::~OwnManager()
{
    if (m_pContext)
        m_warden.ReleaseSharedContext(m_pContext);
    wglMakeCurrent(nullptr, nullptr);
    m_warden.Release();
}
