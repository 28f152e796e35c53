// ColourGrade: a colour grade with a vignette (GradeParameters.h) in one pass. Its
// fragment shader is packed at build time by warden_pack_shader into ColourGradeFragment.h.
#include "ColourGradeFragment.h"
#include "EffectCall.h"
#include "GradeParameters.h"

namespace
{
// The order of GradeParameters' fields.
const EffectParameter kParameters[] = {
    {"exposure", EFFECT_PARAMETER_FLOAT, 0.0f, -4.0f, 4.0f},  {"contrast", EFFECT_PARAMETER_FLOAT, 1.0f, 0.0f, 4.0f},
    {"saturation", EFFECT_PARAMETER_FLOAT, 1.0f, 0.0f, 4.0f}, {"tint_r", EFFECT_PARAMETER_FLOAT, 1.0f, 0.0f, 4.0f},
    {"tint_g", EFFECT_PARAMETER_FLOAT, 1.0f, 0.0f, 4.0f},     {"tint_b", EFFECT_PARAMETER_FLOAT, 1.0f, 0.0f, 4.0f},
    {"vignette", EFFECT_PARAMETER_FLOAT, 0.0f, 0.0f, 1.0f},
};
// The 7 is the length of kParameters, and Render reads pValues[0] to pValues[6] by position, so a
// parameter added, removed or moved must change in the table, this count and Render together.
const EffectDescription kDescription = {EFFECT_INTERFACE_VERSION, "ColourGrade", kParameters, 7};

// Called after BeginPass has made the program current. The chain stops at the first uniform that
// is refused, and Render then fails the call without drawing.
bool SetGrade(IGLShader* pProgram, const GradeParameters& grade, const TextureHandle& target)
{
    // Both sides are cast because an integer division would drop the fraction: 1920 by 1080 must
    // give about 1.78, not 1.
    const float fAspect = static_cast<float>(target.nWidth) / static_cast<float>(target.nHeight);
    return pProgram->SetUniform1f("exposure", grade.fExposure) && pProgram->SetUniform1f("contrast", grade.fContrast) &&
           pProgram->SetUniform1f("saturation", grade.fSaturation) &&
           pProgram->SetUniform3f("tint", grade.afTint[0], grade.afTint[1], grade.afTint[2]) &&
           pProgram->SetUniform1f("vignette", grade.fVignette) && pProgram->SetUniform1f("aspect", fAspect);
}

bool Render(EffectCall& call, const float* pValues)
{
    const GradeParameters grade = {pValues[0], pValues[1], pValues[2], {pValues[3], pValues[4], pValues[5]}, pValues[6]};
    IGLShader* pProgram = call.TakeProgram(
        ProgramSource::Plain(EffectCall::QUAD_VERTEX_SHADER),
        ProgramSource::Packed(ColourGradeFragmentPixels, ColourGradeFragmentByteLength, ColourGradeFragmentTextLength,
                              ColourGradeFragmentChecksum));
    TextureHandle* pGraded = call.TakeTexture("ColourGrade.out", PF_BGRA8);
    // Both objects are requested before either is tested; whichever was obtained still belongs to
    // the call, so returning here needs no clean-up.
    if (!pProgram || !pGraded)
        return false;
    if (!call.BeginPass(pGraded, pProgram) || !call.Sample(pProgram, "source", *call.Frame().pInput))
        return false;
    if (!SetGrade(pProgram, grade, *pGraded))
        return call.Fail("the grade's uniforms cannot be set");
    call.DrawQuad(*pGraded);
    // The texture leaves the call's care only after the draw, so each earlier failure leaves it
    // with the call.
    call.HandOver(pGraded);
    return true;
}
} // namespace

WARDEN_EFFECT(kDescription, Render)
