// Loading an effect DLL. Its import of Warden.dll binds to the copy the host has already loaded.
#include "EffectLibrary.h"

#include <cstdio>

EffectLibrary::EffectLibrary(const std::string& sName) : m_sName(sName), m_hModule(nullptr), m_pfnRender(nullptr)
{
}

EffectLibrary::~EffectLibrary()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
}

bool EffectLibrary::Load(const std::string& sFolder)
{
    const std::string sPath = sFolder + "/" + m_sName + ".dll";
    m_hModule = LoadLibraryA(sPath.c_str());
    if (!m_hModule)
    {
        std::printf("%s could not be loaded (error %lu)\n", sPath.c_str(), GetLastError());
        return false;
    }
    m_pfnRender = reinterpret_cast<PFN_RenderEffect>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, EFFECT_ENTRY_POINT)));
    if (!m_pfnRender)
        std::printf("%s exports no %s\n", sPath.c_str(), EFFECT_ENTRY_POINT);
    return m_pfnRender != nullptr;
}

bool EffectLibrary::Render(const EffectFrame& frame, TextureHandle* pOutput, EffectCounts* pCounts) const
{
    return m_pfnRender(&frame, pOutput, pCounts);
}
