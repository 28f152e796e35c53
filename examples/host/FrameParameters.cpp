// The parameter schedule of the example host's clips.
#include "FrameParameters.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns a clip number and a frame number into effect parameters: the frame becomes a phase from 0
// to 1 that drives the curves, and the clip picks a fixed look.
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

BlurParameters BlurAt(float fPhase)
{
    BlurParameters blur;
    // Sigma is 0.75 at phase 0 and 1 and peaks at 4.0 at phase 0.5, where the cosine is -1.
    blur.fSigma = 0.75f + 3.25f * 0.5f * (1.0f - std::cos(2.0f * kPi * fPhase));
    // Three sigmas rounded up: 0.75 gives 2.25 and so a radius of 3.
    blur.nRadius = std::min(BLUR_MAX_RADIUS, static_cast<int>(std::ceil(3.0f * blur.fSigma)));
    return blur;
}

GradeParameters GradeAt(const Look& look, float fPhase)
{
    GradeParameters grade;
    grade.fExposure = 0.25f * std::sin(2.0f * kPi * fPhase);
    grade.fContrast = look.fContrast;
    grade.fSaturation = look.fSaturation;
    std::copy(look.afTint, look.afTint + 3, grade.afTint);
    grade.fVignette = 0.15f + 0.6f * fPhase;
    return grade;
}
} // namespace

FrameParameters FrameParameters::For(int nClip, int nFrame, int nFrames)
{
    // Dividing by nFrames - 1 puts the last frame at phase 1; a single frame would divide by zero,
    // so it gets phase 0.
    const float fPhase = nFrames > 1 ? static_cast<float>(nFrame) / static_cast<float>(nFrames - 1) : 0.0f;
    const Look& look = kLooks[nClip % (sizeof(kLooks) / sizeof(kLooks[0]))];
    return {BlurAt(fPhase), GradeAt(look, fPhase)};
}
