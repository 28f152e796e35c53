// GaussianBlur: a separable Gaussian blur (BlurParameters.h) in two passes of one
// program, across into a float texture so that the first pass loses nothing to rounding, then down
// into the output. The shaders ship as plain text.
#include "BlurParameters.h"
#include "EffectCall.h"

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

const EffectParameter kParameters[] = {
    {"sigma", EFFECT_PARAMETER_FLOAT, 2.0f, 0.1f, 10.0f},
    {"radius", EFFECT_PARAMETER_INT, 0.0f, 0.0f, static_cast<float>(BLUR_MAX_RADIUS)},
};
const EffectDescription kDescription = {EFFECT_INTERFACE_VERSION, "GaussianBlur", kParameters, 2};

// One pass along (dx, dy), in texels of the source.
bool BlurPass(EffectCall& call, IGLShader* pProgram, const TextureHandle& source, TextureHandle* pTarget,
              const BlurParameters& blur, float fStepX, float fStepY)
{
    if (!call.BeginPass(pTarget, pProgram) || !call.Sample(pProgram, "source", source))
        return false;
    if (!pProgram->SetUniform2f("texelStep", fStepX, fStepY) || !pProgram->SetUniform1i("radius", BlurTaps(blur)) ||
        !pProgram->SetUniform1f("sigma", blur.fSigma))
        return call.Fail("the blur's uniforms cannot be set");
    call.DrawQuad(*pTarget);
    return true;
}

bool Render(EffectCall& call, const float* pValues)
{
    const BlurParameters blur = {pValues[0], static_cast<int>(pValues[1])};
    IGLShader* pProgram = call.TakeProgram(ProgramSource::Plain(EffectCall::QUAD_VERTEX_SHADER),
                                           ProgramSource::Plain(kBlurFragmentShader));
    TextureHandle* pAcross = call.TakeTexture("GaussianBlur.across", PF_BGRA32F);
    TextureHandle* pDown = call.TakeTexture("GaussianBlur.down", PF_BGRA8);
    if (!pProgram || !pAcross || !pDown)
        return false;
    const TextureHandle& input = *call.Frame().pInput;
    if (!BlurPass(call, pProgram, input, pAcross, blur, 1.0f / input.nWidth, 0.0f) ||
        !BlurPass(call, pProgram, *pAcross, pDown, blur, 0.0f, 1.0f / pAcross->nHeight))
        return false;
    call.HandOver(pDown);
    return true;
}
} // namespace

WARDEN_EFFECT(kDescription, Render)
