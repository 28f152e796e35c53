// One effect DLL, loaded from the plug-in folder, and its RenderEffect entry point.
#pragma once

#include "EffectPlugin.h"

#include <string>

class EffectLibrary
{
public:
    explicit EffectLibrary(const std::string& sName);
    ~EffectLibrary();
    EffectLibrary(const EffectLibrary&) = delete;
    EffectLibrary& operator=(const EffectLibrary&) = delete;

    // Loads <folder>/<name>.dll; false, with a message on stdout, when it or its entry point is missing.
    bool Load(const std::string& sFolder);

    bool Render(const EffectFrame& frame, TextureHandle* pOutput, EffectCounts* pCounts) const;
    const std::string& Name() const { return m_sName; }

private:
    std::string m_sName;
    HMODULE m_hModule;
    PFN_RenderEffect m_pfnRender;
};
