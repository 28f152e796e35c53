// Finding and loading the run's effects.
#include "EffectChain.h"

#include "HostText.h"

#include <algorithm>
#include <windows.h>

namespace
{
// Turns effect names, or a folder's DLLs, into an ordered list of loaded effects. Load sends named
// effects through Add and an empty name list through LoadFolder; both load an EffectLibrary first
// and then pass it to Append, which refuses duplicate names. The chain owns the libraries, so
// whatever points into them is valid only while the chain lives. The two routes differ on a DLL
// without the entry points: a folder scan skips it, but naming it is an error.
bool IsPath(const std::string& sName)
{
    // The suffix is compared without regard to case: "Blur.DLL" is a path, "Blur" is a name, and
    // ".dll" alone is a name because something must precede the suffix.
    const std::string kSuffix = ".dll";
    return sName.find_first_of("/\\") != std::string::npos ||
           (sName.size() > kSuffix.size() &&
            _stricmp(sName.c_str() + sName.size() - kSuffix.size(), kSuffix.c_str()) == 0);
}

std::vector<std::string> DllsIn(const std::string& sFolder)
{
    std::vector<std::string> paths;
    WIN32_FIND_DATAA found;
    const HANDLE hFind = FindFirstFileA(JoinPath(sFolder, "*.dll").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return paths;
    do
        paths.push_back(JoinPath(sFolder, found.cFileName));
    while (FindNextFileA(hFind, &found));
    FindClose(hFind);
    // FindNextFileA promises no order, and the order here becomes the order in which effects are
    // applied.
    std::sort(paths.begin(), paths.end());
    return paths;
}
} // namespace

bool EffectChain::Load(const std::vector<std::string>& names, const std::string& sFolder, std::string& sError)
{
    if (names.empty())
        return LoadFolder(sFolder, sError);
    for (const std::string& sName : names)
    {
        const std::string sPath = IsPath(sName) ? sName : JoinPath(sFolder, sName + ".dll");
        if (Add(sPath, sError))
            continue;
        // The folder's effects are listed only when the file is missing; a DLL that exists but
        // fails to load keeps its own reason.
        if (!IsPath(sName) && GetFileAttributesA(sPath.c_str()) == INVALID_FILE_ATTRIBUTES)
            sError += "; " + EffectsIn(sFolder);
        return false;
    }
    return true;
}

bool EffectChain::LoadFolder(const std::string& sFolder, std::string& sError)
{
    for (const std::string& sPath : DllsIn(sFolder))
    {
        auto pEffect = std::make_unique<EffectLibrary>(sPath);
        const EffectLibrary::LoadResult result = pEffect->Load(sError);
        // NOT_AN_EFFECT falls through both tests, and pEffect then unloads the DLL as it goes out
        // of scope. sError may still hold that DLL's reason when the scan succeeds, so callers
        // must go by the return value.
        if (result == EffectLibrary::BROKEN || (result == EffectLibrary::LOADED && !Append(std::move(pEffect), sError)))
            return false;
    }
    if (m_effects.empty())
    {
        sError = "no effects in " + sFolder + " (DLLs exporting " EFFECT_DESCRIBE_ENTRY_POINT " and " EFFECT_RENDER_ENTRY_POINT ")";
        return false;
    }
    return true;
}

bool EffectChain::Add(const std::string& sPath, std::string& sError)
{
    auto pEffect = std::make_unique<EffectLibrary>(sPath);
    // The && matters: Append reads the effect's name, which exists only after LOADED.
    return pEffect->Load(sError) == EffectLibrary::LOADED && Append(std::move(pEffect), sError);
}

// Parameters are named after their effect, so two effects of one name cannot both run.
bool EffectChain::Append(std::unique_ptr<EffectLibrary> pEffect, std::string& sError)
{
    for (const auto& pLoaded : m_effects)
        if (pLoaded->Name() == pEffect->Name())
        {
            sError = pEffect->Path() + " and " + pLoaded->Path() + " are both effects named " + pEffect->Name();
            return false;
        }
    m_effects.push_back(std::move(pEffect));
    return true;
}

// "the effects in <folder>: A, B", or that there are none.
std::string EffectChain::EffectsIn(const std::string& sFolder)
{
    // A temporary chain loads the folder's DLLs just to name them and releases them on return.
    EffectChain folder;
    std::string sError;
    if (!folder.LoadFolder(sFolder, sError))
        return sError;
    return "the effects in " + sFolder + ": " + folder.Names() + " (--list-effects describes them)";
}

std::vector<const EffectDescription*> EffectChain::Descriptions() const
{
    // These pointers come from the effect DLLs and must not be used after the chain is destroyed.
    std::vector<const EffectDescription*> descriptions;
    for (const auto& pEffect : m_effects)
        descriptions.push_back(&pEffect->Description());
    return descriptions;
}

std::string EffectChain::Names() const
{
    std::string sNames;
    for (const auto& pEffect : m_effects)
        sNames += (sNames.empty() ? "" : ", ") + pEffect->Name();
    return sNames;
}

std::vector<std::string> EffectChain::NameList() const
{
    std::vector<std::string> names;
    for (const auto& pEffect : m_effects)
        names.push_back(pEffect->Name());
    return names;
}
