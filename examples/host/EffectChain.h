// The effects a run applies to every frame, in order: those named with --effects, or every effect in
// the plug-in folder in the order of their file names.
#pragma once

#include "EffectLibrary.h"

#include <memory>
#include <string>
#include <vector>

class EffectChain
{
public:
    // Each name is a DLL of the folder without ".dll", or a path to a DLL (with a slash or ending in
    // .dll). No names: the folder's effects. False, with the reason in sError, for a DLL that cannot
    // be loaded or is no effect (a name the folder has no DLL of is answered with the effects it has),
    // two effects of one name, or no effect at all.
    bool Load(const std::vector<std::string>& names, const std::string& sFolder, std::string& sError);

    const std::vector<std::unique_ptr<EffectLibrary>>& Effects() const { return m_effects; }
    std::vector<const EffectDescription*> Descriptions() const;
    // "GaussianBlur, ColourGrade"
    std::string Names() const;
    std::vector<std::string> NameList() const;

private:
    bool LoadFolder(const std::string& sFolder, std::string& sError);
    bool Add(const std::string& sPath, std::string& sError);
    static std::string EffectsIn(const std::string& sFolder);
    bool Append(std::unique_ptr<EffectLibrary> pEffect, std::string& sError);

    std::vector<std::unique_ptr<EffectLibrary>> m_effects;
};
