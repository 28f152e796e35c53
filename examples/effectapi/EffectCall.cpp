// Taking objects from the manager for one effect call, drawing its passes, and giving everything back.
#include "EffectCall.h"

#include "ProgramCheck.h"
#include "ReasonText.h"

#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
#include <exception>
#endif

namespace
{
// GL 1.2's name, which Microsoft's GL header (GL 1.1) lacks.
const GLint kClampToEdge = 0x812F;
} // namespace

const char EffectCall::QUAD_VERTEX_SHADER[] =
    "#version 120\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = gl_Vertex;\n"
    "}\n";

bool EffectCall::Run(const EffectDescription& description, const EffectFrame* pFrame, TextureHandle* pOutput,
                     char* pszReason, Render render) noexcept
{
    if (pOutput)
        *pOutput = TextureHandle();
    if (!pszReason || !pOutput)
        return false;
    pszReason[0] = '\0';
    if (!IsComplete(pFrame, description))
    {
        ReasonText(pszReason, EFFECT_REASON_BYTES).Add("the frame is incomplete or does not carry one value per parameter");
        return false;
    }
    return RunCaught(*pFrame, pOutput, pszReason, render);
}

// Everything the call took goes back in the destructor, also on the way out of an exception.
bool EffectCall::RunRender(const EffectFrame& frame, TextureHandle* pOutput, char* pszReason, Render render)
{
    EffectCall call(frame, pszReason);
    return call.Finish(render(call, frame.pValues), pOutput);
}

#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
bool EffectCall::RunCaught(const EffectFrame& frame, TextureHandle* pOutput, char* pszReason, Render render)
{
    try
    {
        return RunRender(frame, pOutput, pszReason, render);
    }
    catch (const std::exception& error)
    {
        ReasonText(pszReason, EFFECT_REASON_BYTES).Clear().Add("exception: ").Add(error.what());
    }
    catch (...)
    {
        ReasonText(pszReason, EFFECT_REASON_BYTES).Clear().Add("exception");
    }
    return false;
}
#else
// Built without exceptions (as a DLL without a C runtime is), nothing can be thrown.
bool EffectCall::RunCaught(const EffectFrame& frame, TextureHandle* pOutput, char* pszReason, Render render)
{
    return RunRender(frame, pOutput, pszReason, render);
}
#endif

EffectCall::EffectCall(const EffectFrame& frame, char* pszReason)
    : m_pWarden(GetResourceWarden()), m_frame(frame), m_pszReason(pszReason), m_aTextures(), m_abDrawnInto(),
      m_nTextures(0), m_apPrograms(), m_nPrograms(0), m_pOutput(nullptr)
{
}

EffectCall::~EffectCall()
{
    m_pWarden->SetRenderTarget(m_frame.pContext, nullptr, 0, false, false);
    m_frame.pContext->UseShader(nullptr);
    for (int n = 0; n < m_nTextures; ++n)
        if (m_aTextures[n].pTexture)
            m_pWarden->ReleaseTexture(&m_aTextures[n]);
    for (int n = 0; n < m_nPrograms; ++n)
        m_pWarden->ReleaseShader(m_apPrograms[n]);
    m_pWarden->Release();
}

bool EffectCall::Finish(bool bRendered, TextureHandle* pOutput)
{
    if (!bRendered)
        return Fail("it failed and gave no reason");
    if (!m_pOutput)
        return Fail("it handed over no output texture");
    const int nOutput = IndexOf(m_pOutput);
    if (nOutput < 0)
        return Fail("it handed over a texture the call did not take");
    if (!m_abDrawnInto[nOutput])
        return Fail("no pass drew into the output texture it handed over");
    *pOutput = *m_pOutput;
    *m_pOutput = TextureHandle();
    return true;
}

// The null checks come first, as the later terms read through those pointers. An effect without
// parameters may pass a null pValues.
bool EffectCall::IsComplete(const EffectFrame* pFrame, const EffectDescription& description)
{
    return pFrame && pFrame->pContext && pFrame->pInput && pFrame->pInput->pTexture && pFrame->nWidth > 0 &&
           pFrame->nHeight > 0 && pFrame->nValues == description.nParameters &&
           (pFrame->pValues || pFrame->nValues == 0);
}

int EffectCall::IndexOf(const TextureHandle* pTexture) const
{
    for (int n = 0; n < m_nTextures; ++n)
        if (pTexture == &m_aTextures[n])
            return n;
    return -1;
}

IGLShader* EffectCall::TakeProgram(const ProgramSource& vertex, const ProgramSource& fragment)
{
    if (m_nPrograms == MAX_PROGRAMS)
    {
        Fail("it takes more programs than one call may");
        return nullptr;
    }
    IGLShader* pProgram =
        m_pWarden->CreateShader(m_frame.pContext, vertex.pData, fragment.pData, nullptr, vertex.nBytes, fragment.nBytes,
                                0, vertex.nTextLength, fragment.nTextLength, 0, vertex.nChecksum, fragment.nChecksum, 0,
                                0, 0);
    if (pProgram)
    {
        m_apPrograms[m_nPrograms++] = pProgram;
        return pProgram;
    }
    ReasonText reason(m_pszReason, EFFECT_REASON_BYTES);
    if (reason.IsEmpty())
        ProgramCheck::Explain(vertex, fragment, reason.Add("CreateShader failed: "));
    return nullptr;
}

TextureHandle* EffectCall::TakeTexture(const char* pszName, int nPixelFormat, int nWidth, int nHeight)
{
    if (m_nTextures == MAX_TEXTURES)
    {
        Fail("it takes more textures than one call may");
        return nullptr;
    }
    const bool bFrameSize = nWidth == 0 && nHeight == 0;
    const TextureHandle texture =
        m_pWarden->CreateTexture(m_frame.pContext, pszName, bFrameSize ? m_frame.nWidth : nWidth,
                                 bFrameSize ? m_frame.nHeight : nHeight, nPixelFormat, nullptr, 0, 0, nullptr);
    if (!texture.pTexture)
    {
        Fail("CreateTexture failed");
        return nullptr;
    }
    m_aTextures[m_nTextures] = texture;
    return &m_aTextures[m_nTextures++];
}

bool EffectCall::BeginPass(TextureHandle* pTarget, IGLShader* pProgram)
{
    // Before the target is set, so that nothing of the host's clips what setting it clears.
    PassState::Begin();
    if (!m_pWarden->SetRenderTarget(m_frame.pContext, pTarget, 0, false, false))
        return Fail("SetRenderTarget failed");
    const int nTarget = IndexOf(pTarget);
    if (nTarget >= 0)
        m_abDrawnInto[nTarget] = true;
    return pProgram->Use() || Fail("the program cannot be used");
}

bool EffectCall::Sample(IGLShader* pProgram, const char* pszSampler, const TextureHandle& source)
{
    return (source.pTexture->SetFilter(GL_NEAREST) && source.pTexture->SetWrap(kClampToEdge) &&
            pProgram->SetUniformTexture(pszSampler, source.pTexture)) ||
           Fail("the program's sampler cannot be set");
}

void EffectCall::DrawQuad(const TextureHandle& target)
{
    glViewport(0, 0, target.nWidth, target.nHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

// Only notes the choice, and a later call replaces it; ownership passes in Finish.
void EffectCall::HandOver(TextureHandle* pTexture)
{
    m_pOutput = pTexture;
}

bool EffectCall::Fail(const char* pszReason)
{
    ReasonText reason(m_pszReason, EFFECT_REASON_BYTES);
    if (reason.IsEmpty())
        reason.Add(pszReason);
    return false;
}
