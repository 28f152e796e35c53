// Troublemaker: copies its input, except on one call of the process (on_call), where it does what its
// mode says: faults, throws, fails with a reason of two lines, hands over a texture of the wrong size, keeps a
// texture it never gives back (mode 5 does that on every call), asks for a program that does not
// compile, hands over a texture it never drew into, lets an exception out past the kit (its C++
// runtime then calls abort()), or does not return for ten minutes, as an effect caught in a loop.
#include "EffectCall.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace
{
enum Mode
{
    COPIES,
    FAULTS,
    THROWS,
    FAILS,
    WRONG_SIZE,
    KEEPS_A_TEXTURE,
    BAD_SHADER,
    NEVER_DRAWS,
    LETS_AN_EXCEPTION_OUT,
    STALLS
};

const EffectParameter kParameters[] = {
    {"mode", EFFECT_PARAMETER_INT, COPIES, COPIES, STALLS},
    {"on_call", EFFECT_PARAMETER_INT, 1.0f, 1.0f, 1000.0f},
};
const EffectDescription kDescription = {EFFECT_INTERFACE_VERSION, "Troublemaker", kParameters, 2};

const char kCopyFragmentShader[] =
    "#version 120\n"
    "uniform sampler2D source;\n"
    "void main() { gl_FragColor = texture2D(source, gl_TexCoord[0].st); }\n";
const char kBrokenFragmentShader[] =
    "#version 120\n"
    "void main() { gl_FragColor = troublemaker_is_not_declared; }\n";

std::atomic<int> s_nCalls(0);

// What an effect without the kit's catch does: the exception leaves a function that may not throw.
void ThrowPastTheKit() noexcept
{
    throw std::runtime_error("Troublemaker lets this one out");
}
volatile int* s_pNowhere = nullptr;

const DWORD kStallMilliseconds = 10 * 60 * 1000;

// Far longer than any test waits for the host to notice.
bool Stall()
{
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < kStallMilliseconds)
        Sleep(10);
    return false;
}

bool Copy(EffectCall& call, TextureHandle* pTarget)
{
    IGLShader* pProgram = call.TakeProgram(ProgramSource::Plain(EffectCall::QUAD_VERTEX_SHADER),
                                           ProgramSource::Plain(kCopyFragmentShader));
    if (!pProgram || !pTarget || !call.BeginPass(pTarget, pProgram) ||
        !call.Sample(pProgram, "source", *call.Frame().pInput))
        return false;
    call.DrawQuad(*pTarget);
    call.HandOver(pTarget);
    return true;
}

bool Render(EffectCall& call, const float* pValues)
{
    const int nMode = static_cast<int>(pValues[0]);
    const bool bNow = ++s_nCalls == static_cast<int>(pValues[1]);
    if (nMode == KEEPS_A_TEXTURE)
    {
        IResourceWarden* pWarden = GetResourceWarden();
        pWarden->CreateTexture(call.Frame().pContext, "Troublemaker.kept", 4, 4, PF_BGRA8, nullptr, 0, 0, nullptr);
        pWarden->Release();
    }
    if (!bNow || nMode == COPIES || nMode == KEEPS_A_TEXTURE)
        return Copy(call, call.TakeTexture("Troublemaker.out", PF_BGRA8));
    switch (nMode)
    {
    case FAULTS:
        *s_pNowhere = 1;
        return false;
    case THROWS:
        throw std::runtime_error("Troublemaker throws on purpose");
    case FAILS:
        return call.Fail("Troublemaker fails on purpose\nand says why on a second line\n");
    case LETS_AN_EXCEPTION_OUT:
        ThrowPastTheKit();
        return false;
    case STALLS:
        return Stall() || call.Fail("Troublemaker stalled for ten minutes");
    case NEVER_DRAWS:
        call.HandOver(call.TakeTexture("Troublemaker.out", PF_BGRA8));
        return true;
    case BAD_SHADER:
        return call.TakeProgram(ProgramSource::Plain(EffectCall::QUAD_VERTEX_SHADER),
                                ProgramSource::Plain(kBrokenFragmentShader)) != nullptr;
    default:
        return Copy(call, call.TakeTexture("Troublemaker.small", PF_BGRA8, call.Frame().nWidth / 2 + 1, call.Frame().nHeight));
    }
}
} // namespace

WARDEN_EFFECT(kDescription, Render)
