// The pipeline state of the kit's passes on a borrowed host context: whatever the host left on, a
// pass draws the whole target with every channel, a pass that asks for blending gets it and the next
// pass does not, and the host finds its own state again when the call returns.
#include "EffectKitTest.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
// What a host may have on when it lends its context: each of these alone keeps a full-screen quad
// from writing some or all of a target (one with the depth and stencil buffers the tests need), or
// changes what it writes.
const struct
{
    const char* pszState;
    void (*pfnSet)();
} kHostStates[] = {
    {"scissor box", [] { glEnable(GL_SCISSOR_TEST); glScissor(1, 1, 2, 2); }},
    {"alpha test", [] { glEnable(GL_ALPHA_TEST); glAlphaFunc(GL_NEVER, 0.0f); }},
    {"blending", [] { glEnable(GL_BLEND); glBlendFunc(GL_ZERO, GL_ONE); }},
    {"culling", [] { glEnable(GL_CULL_FACE); glCullFace(GL_FRONT_AND_BACK); }},
    {"logic operation", [] { glEnable(GL_COLOR_LOGIC_OP); glLogicOp(GL_NOOP); }},
    {"depth test", [] { glEnable(GL_DEPTH_TEST); glDepthFunc(GL_NEVER); }},
    {"stencil test", [] { glEnable(GL_STENCIL_TEST); glStencilFunc(GL_NEVER, 0, 0xFF); }},
    {"colour mask", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); }},
    {"viewport", [] { glViewport(2, 1, 3, 3); }},
};

// One pass of the copy program from pSource into pTarget; a blending pass halves what it writes.
bool CopyPass(EffectCall& call, const TextureHandle& source, TextureHandle* pTarget, bool bBlendHalf)
{
    IGLShader* pProgram = call.TakeProgram(ProgramSource::Plain(EffectCall::QUAD_VERTEX_SHADER),
                                           ProgramSource::Plain(EffectKitTest::COPY_FRAGMENT_SHADER));
    if (!pProgram || !pTarget || !call.BeginPass(pTarget, pProgram) || !call.Sample(pProgram, "source", source))
        return false;
    if (bBlendHalf)
    {
        IGLContext* pContext = call.Frame().pContext;
        pContext->Enable(GL_BLEND);
        pContext->SetBlendColor(0.5f, 0.5f, 0.5f, 0.5f);
        pContext->SetBlendFuncSeparate(GL_CONSTANT_COLOR, GL_ZERO, GL_CONSTANT_ALPHA, GL_ZERO);
    }
    call.DrawQuad(*pTarget);
    return true;
}

// The name of the texture Copy draws into: one of its own for each case, so that none starts with what
// an earlier case drew.
std::string s_sCopyTarget;

bool Copy(EffectCall& call, const float*)
{
    TextureHandle* pOutput = call.TakeTexture(s_sCopyTarget.c_str(), PF_BGRA8);
    if (!CopyPass(call, *call.Frame().pInput, pOutput, false))
        return false;
    call.HandOver(pOutput);
    return true;
}

// Halves the input with blending, then copies the half without asking for it again.
bool HalveThenCopy(EffectCall& call, const float*)
{
    TextureHandle* pHalf = call.TakeTexture("kit.half", PF_BGRA8);
    TextureHandle* pOutput = call.TakeTexture("kit.out", PF_BGRA8);
    if (!CopyPass(call, *call.Frame().pInput, pHalf, true) || !CopyPass(call, *pHalf, pOutput, false))
        return false;
    call.HandOver(pOutput);
    return true;
}

// Each channel of a BGRA8 pixel halved, within one step of GL's rounding.
bool IsHalfOf(uint32_t nHalf, uint32_t nWhole)
{
    for (int nShift = 0; nShift < 32; nShift += 8)
    {
        const int nExpected = static_cast<int>((nWhole >> nShift) & 0xFFu) / 2;
        const int nActual = static_cast<int>((nHalf >> nShift) & 0xFFu);
        if (nActual < nExpected || nActual > nExpected + 1)
            return false;
    }
    return true;
}
} // namespace

TEST_F(EffectKitTest, APassDrawsItsWholeTargetWhateverTheHostLeftOnAndTheHostsStateComesBack)
{
    for (const auto& state : kHostStates)
    {
        SCOPED_TRACE(state.pszState);
        s_sCopyTarget = std::string("kit.copy.") + state.pszState;
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        state.pfnSet();
        const PipelineSnapshot host = PipelineSnapshot::Read();
        const KitOutcome outcome = Call(Copy);
        EXPECT_TRUE(outcome.bRendered) << outcome.sReason;
        EXPECT_EQ(outcome.pixels, m_input);
        EXPECT_TRUE(outcome.after == host) << "the host's pipeline state was not put back when the call ended";
        glPopAttrib();
    }
}

TEST_F(EffectKitTest, BlendingThatAPassAsksForHoldsForThatPassAlone)
{
    const KitOutcome outcome = Call(HalveThenCopy);
    ASSERT_TRUE(outcome.bRendered) << outcome.sReason;
    ASSERT_EQ(outcome.pixels.size(), m_input.size());
    for (size_t n = 0; n < m_input.size(); ++n)
        EXPECT_TRUE(IsHalfOf(outcome.pixels[n], m_input[n]))
            << std::hex << "pixel " << n << ": " << outcome.pixels[n] << " for " << m_input[n];
}
