// What every parameter of every effect of the chain is at each frame of each clip: the value given on
// the command line, held or ramped over the clip; otherwise the host's own animation of the example
// effects' parameters, so that a plain run shows what they do (each clip has a look of its own, the
// blur swells and settles, the exposure breathes, the vignette closes in); otherwise the default.
#pragma once

#include "EffectPlugin.h"

#include <string>
#include <vector>

class ParameterSchedule
{
public:
    // settings: "Effect.parameter=V" (held) or "Effect.parameter=A:B" (from A at a clip's first frame
    // to B at its last). False, with the reason in sError, for a setting that names no effect of the
    // chain or none of its parameters (answered with the names there are), or a value out of range or
    // not whole for an int parameter.
    bool Build(const std::vector<const EffectDescription*>& effects, const std::vector<std::string>& settings,
               std::string& sError);

    // The values of each effect, in chain order, each in its description's order.
    std::vector<std::vector<float>> ValuesAt(int nClip, int nFrame, int nFrames) const;

    // "Effect.parameter" for every value, in the order ValuesAt gives them.
    std::vector<std::string> Names() const;

    // Whether the host animates the parameter ("Effect.parameter") when no setting names it.
    static bool HasAnimation(const std::string& sName);

    typedef float (*Animation)(int nClip, float fPhase);

private:
    struct Track
    {
        std::string sName;
        const EffectParameter* pParameter;
        float fFrom;
        float fTo;
        Animation pfnAnimation; // the host's own, when nothing was given
    };

    bool Apply(const std::string& sSetting, std::string& sError);
    Track* Find(const std::string& sName);
    std::string WhatThereIs(const std::string& sName) const;

    std::vector<std::string> m_effectNames;
    std::vector<std::vector<Track>> m_tracks; // per effect, in the chain's order
};
