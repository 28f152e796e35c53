// The effect kit's fixture: a host context lent to Warden.dll and an input texture on it.
#include "EffectKitTest.h"

#include "PixelFormatCode.h"

#include <algorithm>

namespace
{
// Lends a window's GL context to the manager, keeps a small input texture on it and runs one
// render callback at a time through the effect kit. SetUp and TearDown bracket the loan, while
// Call borrows the context, runs the callback, records the pipeline state and reads back the
// output's pixels. The outcome holds copies, so it does not depend on the output texture, which is
// released before Call returns.
const EffectDescription kDescription = {EFFECT_INTERFACE_VERSION, "KitTest", nullptr, 0};
} // namespace

const std::vector<GLenum> PipelineSnapshot::CAPABILITIES = {
    GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE, GL_COLOR_LOGIC_OP};

PipelineSnapshot PipelineSnapshot::Read()
{
    PipelineSnapshot snapshot;
    for (GLenum capability : CAPABILITIES)
        snapshot.enabled.push_back(glIsEnabled(capability));
    glGetBooleanv(GL_COLOR_WRITEMASK, snapshot.abColourMask);
    glGetIntegerv(GL_SCISSOR_BOX, snapshot.anScissor);
    glGetIntegerv(GL_VIEWPORT, snapshot.anViewport);
    return snapshot;
}

// The capability lists are compared by length too, so a default-made snapshot, whose list is
// empty, never equals one from Read.
bool PipelineSnapshot::operator==(const PipelineSnapshot& other) const
{
    return enabled == other.enabled && std::equal(abColourMask, abColourMask + 4, other.abColourMask) &&
           std::equal(anScissor, anScissor + 4, other.anScissor) && std::equal(anViewport, anViewport + 4, other.anViewport);
}

const char EffectKitTest::COPY_FRAGMENT_SHADER[] =
    "#version 120\n"
    "uniform sampler2D source;\n"
    "void main() { gl_FragColor = texture2D(source, gl_TexCoord[0].st); }\n";

void EffectKitTest::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(PluginTest::SetUp());
    ASSERT_TRUE(m_window.Create());
    const HGLRC hHostRC = m_window.MakeCurrentContext();
    ASSERT_NE(hHostRC, nullptr);
    m_host = GLContext(hHostRC, m_window.DeviceContext());
    // The result is kept because TearDown runs even after a fatal failure here and must finish
    // only a loan that began.
    ASSERT_TRUE(m_bStarted = m_pWarden->StartUsingExternalContext(m_host));
    // Red, green and blue step by 7, 5 and 3 per pixel, from 0xFF102030 at n = 0 to 0xFFE9BB8D at
    // n = 31; no byte carries into the next, so alpha stays 0xFF.
    for (int n = 0; n < WIDTH * HEIGHT; ++n)
        m_input.push_back(0xFF000000u | static_cast<uint32_t>(n * 0x070503 + 0x102030));
    IGLContext* pContext = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pContext, nullptr);
    m_inputTexture =
        m_pWarden->CreateTexture(pContext, "kit.input", WIDTH, HEIGHT, PF_BGRA8, m_input.data(), WIDTH * 4, 0, nullptr);
    m_pWarden->ReleaseExternalContext(pContext);
    ASSERT_NE(m_inputTexture.pTexture, nullptr);
}

void EffectKitTest::TearDown()
{
    if (m_bStarted)
    {
        if (IGLContext* pContext = m_pWarden->GetExternalContext(m_host))
        {
            m_pWarden->ReleaseTexture(&m_inputTexture);
            m_pWarden->ReleaseExternalContext(pContext);
        }
        EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    }
    m_window.Destroy();
    PluginTest::TearDown();
}

KitOutcome EffectKitTest::Call(EffectCall::Render render)
{
    KitOutcome outcome;
    IGLContext* pContext = m_pWarden->GetExternalContext(m_host);
    if (!pContext)
    {
        ADD_FAILURE() << "the host context cannot be borrowed";
        return outcome;
    }
    const EffectFrame frame = {pContext, &m_inputTexture, WIDTH, HEIGHT, nullptr, 0};
    TextureHandle output = {};
    char szReason[EFFECT_REASON_BYTES] = {};
    outcome.bRendered = EffectCall::Run(kDescription, &frame, &output, szReason, render);
    // Taken before the dump and the releases, so that no GL state they may change is put down to
    // the render.
    outcome.after = PipelineSnapshot::Read();
    outcome.sReason = szReason;
    // Tested apart from bRendered, so a texture handed over by a failed call is released too.
    if (output.pTexture)
    {
        outcome.pixels.resize(static_cast<size_t>(WIDTH) * HEIGHT);
        EXPECT_TRUE(m_pWarden->DumpTexture(pContext, &output, WIDTH, HEIGHT, WIDTH * 4, outcome.pixels.data()));
        m_pWarden->ReleaseTexture(&output);
    }
    m_pWarden->ReleaseExternalContext(pContext);
    return outcome;
}
