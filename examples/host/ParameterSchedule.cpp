// The parameter schedule of the example host's clips.
#include "ParameterSchedule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Turns the effects' descriptions and the command line's settings into one track per parameter,
// then samples the tracks for a given clip and frame. Build comes first: it gives each track its
// default and, where the table knows the name, an animation; each setting then replaces the
// track's range and drops the animation. ValuesAt and Names only read the tracks and walk them in
// the same order, so their results line up. Tracks point into the effect descriptions, which must
// outlive their use here.
const float kPi = 3.14159265f;

struct Look
{
    float afTint[3];
    float fContrast;
    float fSaturation;
};

// Warm, cool, and bleached; later clips take them in turn.
const Look kLooks[] = {
    {{1.10f, 1.00f, 0.82f}, 1.10f, 1.25f},
    {{0.85f, 0.98f, 1.15f}, 1.15f, 0.90f},
    {{1.00f, 1.00f, 1.00f}, 1.25f, 0.30f},
};

const Look& LookOf(int nClip)
{
    // The remainder wraps round the table: with three looks, clip 3 gets the first one again.
    return kLooks[nClip % (sizeof(kLooks) / sizeof(kLooks[0]))];
}

float Sigma(int, float fPhase)
{
    // A raised cosine: 0.75 at phase 0, 4.0 at phase 0.5 and 0.75 again at phase 1, so a clip ends
    // as it began.
    return 0.75f + 3.25f * 0.5f * (1.0f - std::cos(2.0f * kPi * fPhase));
}
float Exposure(int, float fPhase)
{
    // One full sine wave: 0.25 at a quarter of the clip, -0.25 at three quarters, and about zero
    // at both ends.
    return 0.25f * std::sin(2.0f * kPi * fPhase);
}
float Vignette(int, float fPhase)
{
    return 0.15f + 0.6f * fPhase;
}
float Contrast(int nClip, float)
{
    return LookOf(nClip).fContrast;
}
float Saturation(int nClip, float)
{
    return LookOf(nClip).fSaturation;
}
float TintRed(int nClip, float)
{
    return LookOf(nClip).afTint[0];
}
float TintGreen(int nClip, float)
{
    return LookOf(nClip).afTint[1];
}
float TintBlue(int nClip, float)
{
    return LookOf(nClip).afTint[2];
}

const struct
{
    // Must equal the effect's name, a dot and the parameter's name exactly, or the parameter just
    // holds its default. A function listed here has to keep within its parameter's range by
    // itself, as only settings go through IsAllowed.
    const char* pszName;
    ParameterSchedule::Animation pfnAnimation;
} kExampleAnimations[] = {
    {"GaussianBlur.sigma", Sigma},         {"ColourGrade.exposure", Exposure}, {"ColourGrade.contrast", Contrast},
    {"ColourGrade.saturation", Saturation}, {"ColourGrade.tint_r", TintRed},   {"ColourGrade.tint_g", TintGreen},
    {"ColourGrade.tint_b", TintBlue},       {"ColourGrade.vignette", Vignette},
};

ParameterSchedule::Animation AnimationOf(const std::string& sName)
{
    for (const auto& animation : kExampleAnimations)
        if (sName == animation.pszName)
            return animation.pfnAnimation;
    return nullptr;
}

bool ReadFloat(const std::string& sText, float& fValue)
{
    char* pEnd = nullptr;
    fValue = std::strtof(sText.c_str(), &pEnd);
    // The whole text has to be a number: "1.5x" stops at the x and fails. Empty text would pass
    // the end test, so it is tested apart; "inf" and "nan" do parse and are turned away last.
    return !sText.empty() && *pEnd == '\0' && std::isfinite(fValue);
}

bool IsAllowed(const EffectParameter& parameter, float fValue)
{
    // Both bounds are allowed values. An int parameter takes 2 or 2.0 but not 2.5.
    return fValue >= parameter.fMinimum && fValue <= parameter.fMaximum &&
           (parameter.nType != EFFECT_PARAMETER_INT || std::floor(fValue) == fValue);
}

std::string Range(const EffectParameter& parameter)
{
    char szRange[96];
    std::snprintf(szRange, sizeof(szRange), "%s from %g to %g",
                  parameter.nType == EFFECT_PARAMETER_INT ? "a whole number" : "a number", parameter.fMinimum,
                  parameter.fMaximum);
    return szRange;
}
} // namespace

bool ParameterSchedule::Build(const std::vector<const EffectDescription*>& effects,
                              const std::vector<std::string>& settings, std::string& sError)
{
    m_tracks.assign(effects.size(), {});
    m_effectNames.clear();
    for (size_t i = 0; i < effects.size(); ++i)
    {
        m_effectNames.push_back(effects[i]->pszName);
        for (int j = 0; j < effects[i]->nParameters; ++j)
        {
            const EffectParameter& parameter = effects[i]->pParameters[j];
            const std::string sName = std::string(effects[i]->pszName) + "." + parameter.pszName;
            // The default stands at both ends, so a track without an animation stays constant over
            // the clip.
            m_tracks[i].push_back({sName, &parameter, parameter.fDefault, parameter.fDefault, AnimationOf(sName)});
        }
    }
    // Settings apply in order, so the last one for a name wins. They need the tracks above to be
    // complete, because Apply looks names up in them.
    for (const std::string& sSetting : settings)
        if (!Apply(sSetting, sError))
            return false;
    return true;
}

bool ParameterSchedule::Apply(const std::string& sSetting, std::string& sError)
{
    const size_t nEquals = sSetting.find('=');
    const std::string sName = sSetting.substr(0, nEquals);
    // Without an equals sign sName is the whole setting, so the lookup is skipped and the message
    // explains the form instead.
    Track* pTrack = nEquals == std::string::npos ? nullptr : Find(sName);
    if (!pTrack)
    {
        sError = "--param " + sSetting + ": " +
                 (nEquals == std::string::npos ? "give EFFECT.NAME=V or EFFECT.NAME=V:V2" : WhatThereIs(sName));
        return false;
    }
    const std::string sValue = sSetting.substr(nEquals + 1);
    const size_t nColon = sValue.find(':');
    float fFrom = 0.0f;
    float fTo = 0.0f;
    // A single value is read into both ends, which makes it a held one; "2:6" gives 2 and 6. Only
    // the first colon splits, so "1:2:3" fails on "2:3".
    const bool bRead = nColon == std::string::npos
                           ? ReadFloat(sValue, fFrom) && ReadFloat(sValue, fTo)
                           : ReadFloat(sValue.substr(0, nColon), fFrom) && ReadFloat(sValue.substr(nColon + 1), fTo);
    const EffectParameter& parameter = *pTrack->pParameter;
    // Checking the two ends is enough for the range, since the ramp between them is linear.
    if (!bRead || !IsAllowed(parameter, fFrom) || !IsAllowed(parameter, fTo))
    {
        sError = "--param " + sSetting + ": " + sName + " takes " + Range(parameter) + ", or two such values as A:B";
        return false;
    }
    *pTrack = {pTrack->sName, pTrack->pParameter, fFrom, fTo, nullptr};
    return true;
}

// For a name that is no parameter of the chain: which effect or parameter is missing, and the names
// there are instead.
std::string ParameterSchedule::WhatThereIs(const std::string& sName) const
{
    const size_t nDot = sName.find('.');
    // With no dot the whole name counts as the effect, and the answer then reports the parameter
    // as "".
    const std::string sEffect = sName.substr(0, nDot);
    for (size_t i = 0; i < m_effectNames.size(); ++i)
    {
        if (m_effectNames[i] != sEffect)
            continue;
        std::string sParameters;
        for (const Track& track : m_tracks[i])
            sParameters += (sParameters.empty() ? "" : ", ") + std::string(track.pParameter->pszName);
        return sEffect + " has no parameter " + (nDot == std::string::npos ? "\"\"" : sName.substr(nDot + 1)) +
               (sParameters.empty() ? "; it has none" : "; its parameters: " + sParameters);
    }
    std::string sEffects;
    for (const std::string& sKnown : m_effectNames)
        sEffects += (sEffects.empty() ? "" : ", ") + sKnown;
    return "no effect of the chain is named " + sEffect + "; the chain's effects: " + sEffects +
           " (--list-effects lists their parameters)";
}

// The pointer leads into m_tracks and holds only until the next Build.
ParameterSchedule::Track* ParameterSchedule::Find(const std::string& sName)
{
    for (std::vector<Track>& tracks : m_tracks)
        for (Track& track : tracks)
            if (track.sName == sName)
                return &track;
    return nullptr;
}

std::vector<std::vector<float>> ParameterSchedule::ValuesAt(int nClip, int nFrame, int nFrames) const
{
    // The last frame gets phase 1 exactly: of 60 frames, frame 59 gives 59/59. A clip of one frame
    // stays at phase 0, which also avoids dividing by zero.
    const float fPhase = nFrames > 1 ? static_cast<float>(nFrame) / static_cast<float>(nFrames - 1) : 0.0f;
    std::vector<std::vector<float>> values(m_tracks.size());
    for (size_t i = 0; i < m_tracks.size(); ++i)
        for (const Track& track : m_tracks[i])
        {
            // A ramp of 2:6 over five frames gives 2, 3, 4, 5, 6.
            const float fValue = track.pfnAnimation ? track.pfnAnimation(nClip, fPhase)
                                                    : track.fFrom + (track.fTo - track.fFrom) * fPhase;
            // A ramp between whole numbers passes through fractions, so int parameters are rounded
            // at each frame: 2.4 becomes 2.
            values[i].push_back(track.pParameter->nType == EFFECT_PARAMETER_INT ? std::round(fValue) : fValue);
        }
    return values;
}

bool ParameterSchedule::HasAnimation(const std::string& sName)
{
    return AnimationOf(sName) != nullptr;
}

std::vector<std::string> ParameterSchedule::Names() const
{
    std::vector<std::string> names;
    for (const std::vector<Track>& tracks : m_tracks)
        for (const Track& track : tracks)
            names.push_back(track.sName);
    return names;
}
