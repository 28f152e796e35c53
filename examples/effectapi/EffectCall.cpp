// Taking objects from the manager for one effect call, drawing its passes, and giving everything back.
#include "EffectCall.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace
{
// Cuts the text to fit and always terminates it; pszReason must have room for EFFECT_REASON_BYTES.
void WriteReason(char* pszReason, const char* pszPrefix, const char* pszText)
{
    std::snprintf(pszReason, EFFECT_REASON_BYTES, "%s%s", pszPrefix, pszText);
}
} // namespace

const char EffectCall::QUAD_VERTEX_SHADER[] =
    "#version 120\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = gl_Vertex;\n"
    "}\n";

// Checks the arguments, lets render take objects and draw through an EffectCall, and has Finish
// judge the result. Finish runs before the call object is destroyed, so an accepted output is out
// of its hands by the time the rest is released.
bool EffectCall::Run(const EffectDescription& description, const EffectFrame* pFrame, TextureHandle* pOutput,
                     char* pszReason, Render render) noexcept
{
    // Cleared before any check, so a call that fails early does not leave an old handle with the
    // caller.
    if (pOutput)
        *pOutput = TextureHandle();
    if (!pszReason || !pOutput)
        return false;
    // Fail writes only into an empty buffer, so this must come before anything that can fail.
    pszReason[0] = '\0';
    if (!IsComplete(pFrame, description))
    {
        WriteReason(pszReason, "", "the frame is incomplete or does not carry one value per parameter");
        return false;
    }
    // Everything the call took goes back in the destructor, also on the way out of an exception.
    try
    {
        EffectCall call(*pFrame, pszReason);
        return call.Finish(render(call, pFrame->pValues), pOutput);
    }
    catch (const std::exception& error)
    {
        // The destructor has already run here, but the buffer belongs to the caller. The
        // exception's text replaces a reason written earlier.
        WriteReason(pszReason, "exception: ", error.what());
    }
    catch (...)
    {
        WriteReason(pszReason, "exception", "");
    }
    return false;
}

EffectCall::EffectCall(const EffectFrame& frame, char* pszReason)
    : m_pWarden(GetResourceWarden()), m_frame(frame), m_pszReason(pszReason), m_pOutput(nullptr)
{
}

// Unbinds the render target and the program first, so that nothing given back is still in use on
// the context. The manager itself is released last, as the calls before it go through it.
EffectCall::~EffectCall()
{
    m_pWarden->SetRenderTarget(m_frame.pContext, nullptr, 0, false, false);
    m_frame.pContext->UseShader(nullptr);
    for (TextureHandle& texture : m_textures)
        if (texture.pTexture)
            m_pWarden->ReleaseTexture(&texture);
    // One release per successful TakeProgram: a program taken twice is listed twice and given back
    // twice.
    for (IGLShader* pProgram : m_programs)
        m_pWarden->ReleaseShader(pProgram);
    m_pWarden->Release();
}

// Accepts the output only if render succeeded, handed a texture over and began a pass on that
// texture. Taking A and B, drawing into A and handing over B fails. On success the handle moves to
// the caller and the entry in m_textures is blanked, so the destructor does not release it.
bool EffectCall::Finish(bool bRendered, TextureHandle* pOutput)
{
    if (!bRendered)
        return Fail("it failed and gave no reason");
    if (!m_pOutput)
        return Fail("it handed over no output texture");
    // Compares the addresses of handles, not their contents: HandOver must get the same pointer
    // that BeginPass got.
    if (std::find(m_drawnInto.begin(), m_drawnInto.end(), m_pOutput) == m_drawnInto.end())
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

// The program stays owned by this call; the caller must not release it. Null means failure, with
// the reason already written.
IGLShader* EffectCall::TakeProgram(const ProgramSource& vertex, const ProgramSource& fragment)
{
    IGLShader* pProgram =
        m_pWarden->CreateShader(m_frame.pContext, vertex.pData, fragment.pData, nullptr, vertex.nBytes, fragment.nBytes,
                                0, vertex.nTextLength, fragment.nTextLength, 0, vertex.nChecksum, fragment.nChecksum, 0,
                                0, 0);
    if (!pProgram)
        Fail("CreateShader failed: the program does not compile or link");
    else
        m_programs.push_back(pProgram);
    return pProgram;
}

TextureHandle* EffectCall::TakeTexture(const char* pszName, int nPixelFormat, int nWidth, int nHeight)
{
    // Only 0 x 0 stands for the frame's size: in a 640x480 frame it gives 640x480, whereas 0 x 16
    // is passed on as it is.
    const bool bFrameSize = nWidth == 0 && nHeight == 0;
    const TextureHandle texture =
        m_pWarden->CreateTexture(m_frame.pContext, pszName, bFrameSize ? m_frame.nWidth : nWidth,
                                 bFrameSize ? m_frame.nHeight : nHeight, nPixelFormat, nullptr, 0, 0, nullptr);
    if (!texture.pTexture)
    {
        Fail("CreateTexture failed");
        return nullptr;
    }
    m_textures.push_back(texture);
    // The pointer leads into m_textures and is kept in m_drawnInto and m_pOutput, so adding
    // further textures must not move the elements.
    return &m_textures.back();
}

// Makes pTarget the render target and the program current; Sample and DrawQuad follow. The target
// is noted for the check in Finish once it is set.
bool EffectCall::BeginPass(TextureHandle* pTarget, IGLShader* pProgram)
{
    if (!m_pWarden->SetRenderTarget(m_frame.pContext, pTarget, 0, false, false))
        return Fail("SetRenderTarget failed");
    m_drawnInto.push_back(pTarget);
    return pProgram->Use() || Fail("the program cannot be used");
}

// Stops at the first step that fails. Nearest filtering reads single texels unblended, and
// clamping repeats the edge pixel for samples beyond the border. The source must hold a texture.
bool EffectCall::Sample(IGLShader* pProgram, const char* pszSampler, const TextureHandle& source)
{
    return (source.pTexture->SetFilter(GL_NEAREST) && source.pTexture->SetWrap(GL_CLAMP_TO_EDGE) &&
            pProgram->SetUniformTexture(pszSampler, source.pTexture)) ||
           Fail("the program's sampler cannot be set");
}

void EffectCall::DrawQuad(const TextureHandle& target)
{
    // The host's context may come with any of these on; the passes overwrite every pixel.
    for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE})
        m_frame.pContext->Disable(capability);
    // The viewport takes the target's own size, which may differ from the frame's.
    glViewport(0, 0, target.nWidth, target.nHeight);
    // The vertex shader passes positions through unchanged, so corners at -1 and 1 cover the whole
    // viewport, while texture coordinates run from 0 to 1 across it.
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

// Keeps the first reason, which is nearest the cause: after "CreateTexture failed", the general
// message from Finish is dropped. Returns false so that callers can return its result directly.
bool EffectCall::Fail(const char* pszReason)
{
    if (m_pszReason[0] == '\0')
        WriteReason(m_pszReason, "", pszReason);
    return false;
}
