// One effect DLL: loaded, its description checked against the effect interface, and its RenderEffect
// called under a guard, so that an effect that faults stops its clip and not the host.
#pragma once

#include "EffectPlugin.h"

#include <string>

class EffectLibrary
{
public:
    enum LoadResult
    {
        LOADED,
        NOT_AN_EFFECT, // a DLL without the effect interface's entry points
        BROKEN         // cannot be loaded, or describes itself against the interface
    };

    enum Outcome
    {
        RENDERED,
        FAILED, // with the effect's reason
        FAULTED // a system fault inside the effect
    };

    explicit EffectLibrary(const std::string& sPath);
    ~EffectLibrary();
    EffectLibrary(const EffectLibrary&) = delete;
    EffectLibrary& operator=(const EffectLibrary&) = delete;

    // Anything but LOADED comes with the reason in sError.
    LoadResult Load(std::string& sError);

    // Calls RenderEffect; sReason tells why for FAILED and FAULTED.
    Outcome Render(const EffectFrame& frame, TextureHandle* pOutput, std::string& sReason) const;

    // The effect's name from its description; valid after LOADED.
    std::string Name() const { return m_pDescription->pszName; }
    const EffectDescription& Description() const { return *m_pDescription; }
    const std::string& Path() const { return m_sPath; }

private:
    std::string CheckDescription() const;

    std::string m_sPath;
    HMODULE m_hModule;
    PFN_RenderEffect m_pfnRender;
    const EffectDescription* m_pDescription;
};
