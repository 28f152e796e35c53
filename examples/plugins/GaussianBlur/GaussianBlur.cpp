// GaussianBlur: a separable Gaussian blur (examples/effectapi/BlurParameters.h) in two passes of one
// program, across into a float texture so that the first pass loses nothing to rounding, then down
// into the output. The shaders ship as plain text.
#include "BlurParameters.h"
#include "EffectCall.h"

#include <algorithm>

namespace
{
// The weights are worked out per tap rather than passed in, so that any radius up to the maximum needs
// no uniform array.
const char kBlurFragmentShader[] =
    "#version 120\n"
    "uniform sampler2D source;\n"
    "uniform vec2 texelStep;\n"
    "uniform int radius;\n"
    "uniform float sigma;\n"
    "void main()\n"
    "{\n"
    "    vec2 centre = gl_TexCoord[0].st;\n"
    "    float spread = 2.0 * sigma * sigma;\n"
    "    vec4 sum = vec4(0.0);\n"
    "    float total = 0.0;\n"
    "    for (int i = -radius; i <= radius; ++i)\n"
    "    {\n"
    "        float weight = exp(-float(i * i) / spread);\n"
    "        sum += weight * texture2D(source, centre + float(i) * texelStep);\n"
    "        total += weight;\n"
    "    }\n"
    "    gl_FragColor = sum / total;\n"
    "}\n";

bool IsValid(const BlurParameters& blur)
{
    return blur.fSigma > 0.0f && blur.nRadius >= 0 && blur.nRadius <= BLUR_MAX_RADIUS;
}

// One pass along (dx, dy), in texels of the source.
bool BlurPass(EffectCall& call, IGLShader* pProgram, const TextureHandle& source, TextureHandle* pTarget,
              const BlurParameters& blur, float fStepX, float fStepY)
{
    if (!call.BeginPass(pTarget, pProgram) || !EffectCall::Sample(pProgram, "source", source) ||
        !pProgram->SetUniform2f("texelStep", fStepX, fStepY) || !pProgram->SetUniform1i("radius", blur.nRadius) ||
        !pProgram->SetUniform1f("sigma", blur.fSigma))
        return false;
    call.DrawQuad(*pTarget);
    return true;
}
} // namespace

extern "C" __declspec(dllexport) bool __cdecl RenderEffect(const EffectFrame* pFrame, TextureHandle* pOutput,
                                                           EffectCounts* pCounts)
{
    if (pOutput)
        *pOutput = TextureHandle();
    const BlurParameters* pBlur = EffectCall::ParametersOf<BlurParameters>(pFrame);
    if (!pBlur || !IsValid(*pBlur) || !pOutput || !pCounts)
        return false;

    EffectCall call(*pFrame, *pCounts);
    IGLShader* pProgram = call.TakeProgram(ProgramSource::Plain(EffectCall::QUAD_VERTEX_SHADER),
                                           ProgramSource::Plain(kBlurFragmentShader));
    TextureHandle* pAcross = call.TakeTexture("GaussianBlur.across", PF_BGRA32F);
    TextureHandle* pDown = call.TakeTexture("GaussianBlur.down", PF_BGRA8);
    if (!pProgram || !pAcross || !pDown)
        return false;
    const TextureHandle& input = *pFrame->pInput;
    if (!BlurPass(call, pProgram, input, pAcross, *pBlur, 1.0f / input.nWidth, 0.0f) ||
        !BlurPass(call, pProgram, *pAcross, pDown, *pBlur, 0.0f, 1.0f / pAcross->nHeight))
        return false;
    call.HandOver(pDown, pOutput);
    return true;
}
