// Taking objects from the manager for one effect call, drawing its passes, and giving everything back.
#include "EffectCall.h"

#include <GL/glext.h>

#include <mutex>
#include <set>
#include <utility>

namespace
{
// CreateShader says nothing of reuse, so a program counts as made the first time this plug-in sees it
// on a context. The host keeps its contexts for the whole run and nothing is evicted meanwhile, so a
// program's address is not taken over by another one while it is remembered here.
bool FirstSight(IGLContext* pContext, IGLShader* pProgram)
{
    static std::mutex s_lock;
    static std::set<std::pair<IGLContext*, IGLShader*>> s_seen;
    std::lock_guard<std::mutex> guard(s_lock);
    return s_seen.insert({pContext, pProgram}).second;
}
} // namespace

const char EffectCall::QUAD_VERTEX_SHADER[] =
    "#version 120\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = gl_Vertex;\n"
    "}\n";

EffectCall::EffectCall(const EffectFrame& frame, EffectCounts& counts)
    : m_pWarden(GetResourceWarden()), m_pContext(frame.pContext), m_nWidth(frame.nWidth), m_nHeight(frame.nHeight),
      m_counts(counts)
{
}

EffectCall::~EffectCall()
{
    m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false);
    m_pContext->UseShader(nullptr);
    for (TextureHandle& texture : m_textures)
        if (texture.pTexture)
            m_pWarden->ReleaseTexture(&texture);
    for (IGLShader* pProgram : m_programs)
        m_pWarden->ReleaseShader(pProgram);
    m_pWarden->Release();
}

bool EffectCall::IsComplete(const EffectFrame* pFrame)
{
    return pFrame && pFrame->pContext && pFrame->pInput && pFrame->pInput->pTexture && pFrame->nWidth > 0 &&
           pFrame->nHeight > 0 && pFrame->pParameters;
}

IGLShader* EffectCall::TakeProgram(const ProgramSource& vertex, const ProgramSource& fragment)
{
    IGLShader* pProgram = m_pWarden->CreateShader(m_pContext, vertex.pData, fragment.pData, nullptr, vertex.nBytes,
                                                  fragment.nBytes, 0, vertex.nTextLength, fragment.nTextLength, 0,
                                                  vertex.nChecksum, fragment.nChecksum, 0, 0, 0);
    if (pProgram)
    {
        m_programs.push_back(pProgram);
        CountProgram(pProgram);
    }
    return pProgram;
}

void EffectCall::CountProgram(IGLShader* pProgram)
{
    if (FirstSight(m_pContext, pProgram))
        ++m_counts.nProgramsMade;
    else
        ++m_counts.nProgramsReused;
}

TextureHandle* EffectCall::TakeTexture(const char* pszName, int nPixelFormat)
{
    bool bNeedsData = true;
    const TextureHandle texture =
        m_pWarden->CreateTexture(m_pContext, pszName, m_nWidth, m_nHeight, nPixelFormat, nullptr, 0, 0, &bNeedsData);
    if (!texture.pTexture)
        return nullptr;
    ++(bNeedsData ? m_counts.nTexturesMade : m_counts.nTexturesReused);
    m_textures.push_back(texture);
    return &m_textures.back();
}

bool EffectCall::BeginPass(TextureHandle* pTarget, IGLShader* pProgram)
{
    return m_pWarden->SetRenderTarget(m_pContext, pTarget, 0, false, false) && pProgram->Use();
}

bool EffectCall::Sample(IGLShader* pProgram, const char* pszSampler, const TextureHandle& source)
{
    return source.pTexture->SetFilter(GL_NEAREST) && source.pTexture->SetWrap(GL_CLAMP_TO_EDGE) &&
           pProgram->SetUniformTexture(pszSampler, source.pTexture);
}

void EffectCall::DrawQuad(const TextureHandle& target)
{
    // The host's context may come with any of these on; the passes overwrite every pixel.
    for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE})
        m_pContext->Disable(capability);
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

void EffectCall::HandOver(TextureHandle* pTexture, TextureHandle* pOutput)
{
    *pOutput = *pTexture;
    *pTexture = TextureHandle();
}
