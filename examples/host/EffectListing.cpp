// The list of effects and their parameters.
#include "EffectListing.h"

#include "HostText.h"
#include "ParameterSchedule.h"

#include <cstdio>

namespace
{
// Prints the loaded chain as a table, one block per effect and one line per parameter.
// PrintEffectList needs a chain that has loaded, because it reads each effect's description
// directly.
void PrintParameter(const std::string& sEffect, const EffectParameter& parameter)
{
    const bool bAnimated = ParameterSchedule::HasAnimation(sEffect + "." + parameter.pszName);
    char szRange[64];
    std::snprintf(szRange, sizeof(szRange), "%g to %g", parameter.fMinimum, parameter.fMaximum);
    // The range is padded to 14 columns only when the animation note follows: "0 to 10" then gets
    // seven spaces, lining the notes up. Otherwise the width is 0 and nothing trails the range.
    std::printf("  %-14s %-5s default %-8g range %-*s%s\n", parameter.pszName,
                parameter.nType == EFFECT_PARAMETER_INT ? "int" : "float", parameter.fDefault, bAnimated ? 14 : 0,
                szRange, bAnimated ? " (the host animates it unless --param sets it)" : "");
}
} // namespace

void PrintEffectList(const EffectChain& chain, const std::string& sOrigin)
{
    // sOrigin completes the heading, so it has to read on from the number of effects.
    std::printf("%s %s:\n", Counted(static_cast<long long>(chain.Effects().size()), "effect").c_str(), sOrigin.c_str());
    for (const auto& pEffect : chain.Effects())
    {
        const EffectDescription& description = pEffect->Description();
        std::printf("\n%s (%s), %s\n", pEffect->Name().c_str(), pEffect->Path().c_str(),
                    Counted(description.nParameters, "parameter").c_str());
        for (int i = 0; i < description.nParameters; ++i)
            PrintParameter(pEffect->Name(), description.pParameters[i]);
    }
    std::printf("\nA parameter is held with --param EFFECT.NAME=V or ramped over each clip with --param "
                "EFFECT.NAME=V:V2.\n");
}
