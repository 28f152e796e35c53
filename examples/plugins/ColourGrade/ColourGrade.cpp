// ColourGrade: a colour grade with a vignette (examples/effectapi/GradeParameters.h) in one pass. Its
// fragment shader is packed at build time by warden_pack_shader into ColourGradeFragment.h.
#include "ColourGradeFragment.h"
#include "EffectCall.h"
#include "GradeParameters.h"

namespace
{
bool SetGrade(IGLShader* pProgram, const GradeParameters& grade, const TextureHandle& target)
{
    const float fAspect = static_cast<float>(target.nWidth) / static_cast<float>(target.nHeight);
    return pProgram->SetUniform1f("exposure", grade.fExposure) && pProgram->SetUniform1f("contrast", grade.fContrast) &&
           pProgram->SetUniform1f("saturation", grade.fSaturation) &&
           pProgram->SetUniform3f("tint", grade.afTint[0], grade.afTint[1], grade.afTint[2]) &&
           pProgram->SetUniform1f("vignette", grade.fVignette) && pProgram->SetUniform1f("aspect", fAspect);
}
} // namespace

extern "C" __declspec(dllexport) bool __cdecl RenderEffect(const EffectFrame* pFrame, TextureHandle* pOutput,
                                                           EffectCounts* pCounts)
{
    if (pOutput)
        *pOutput = TextureHandle();
    const GradeParameters* pGrade = EffectCall::ParametersOf<GradeParameters>(pFrame);
    if (!pGrade || !pOutput || !pCounts)
        return false;

    EffectCall call(*pFrame, *pCounts);
    IGLShader* pProgram = call.TakeProgram(
        ProgramSource::Plain(EffectCall::QUAD_VERTEX_SHADER),
        ProgramSource::Packed(ColourGradeFragmentPixels, ColourGradeFragmentByteLength, ColourGradeFragmentTextLength,
                              ColourGradeFragmentChecksum));
    TextureHandle* pGraded = call.TakeTexture("ColourGrade.out", PF_BGRA8);
    if (!pProgram || !pGraded)
        return false;
    if (!call.BeginPass(pGraded, pProgram) || !EffectCall::Sample(pProgram, "source", *pFrame->pInput) ||
        !SetGrade(pProgram, *pGrade, *pGraded))
        return false;
    call.DrawQuad(*pGraded);
    call.HandOver(pGraded, pOutput);
    return true;
}
