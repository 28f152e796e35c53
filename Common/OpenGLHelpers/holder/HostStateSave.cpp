// HostStateSave: saving a host context's GL state before a plug-in works on it, and putting it back
// afterwards.
#include "Common/OpenGLHelpers/holder/HostStateSave.h"

#include "Common/OpenGLHelpers/holder/GLStateCache.h"
#include "log/DynamicLog.h"

#include <initializer_list>

namespace
{
// Every attribute group of GL_ALL_ATTRIB_BITS as GL 1.1 numbers them; some headers define the
// name as all 32 bits.
constexpr GLbitfield kHostAttributeGroups = 0x000FFFFF;

GLint ReadInteger(GLenum name, GLint nDefault)
{
    GLint nValue = nDefault;
    glGetIntegerv(name, &nValue);
    return nValue;
}

// The modelview and projection matrices a plug-in starts from are identities; the host's stay on
// their stacks.
void PushViewMatrices()
{
    for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION})
    {
        glMatrixMode(mode);
        glPushMatrix();
        glLoadIdentity();
    }
}

void PopViewMatrices()
{
    for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION})
    {
        glMatrixMode(mode);
        glPopMatrix();
    }
}
} // namespace

// Texture matrices exist only on units below GL_MAX_TEXTURE_COORDS; a matrix call on a unit beyond
// them is an error, so only those stages push and pop.
struct HostStateSave::TextureMatrixLimits
{
    GLint nStackDepth;
    GLint nCoords;

    // Leaves GL_TEXTURE the matrix mode, for the per-stage pushes and pops.
    static TextureMatrixLimits EnterTextureMatrixMode()
    {
        TextureMatrixLimits limits;
        limits.nStackDepth = ReadInteger(GL_MAX_TEXTURE_STACK_DEPTH, 0);
        glMatrixMode(GL_TEXTURE);
        limits.nCoords = ReadInteger(GL_MAX_TEXTURE_COORDS, 0);
        return limits;
    }

    bool HasMatrix(int nStage) const { return nStackDepth > 0 && nStage < nCoords; }
};

const HostStateSave::SavedBufferBinding HostStateSave::s_aSavedBufferBindings[4] = {
    {GL_ARRAY_BUFFER, &HostStateSave::m_savedArrayBuffer},
    {GL_ELEMENT_ARRAY_BUFFER, &HostStateSave::m_savedElementBuffer},
    {GL_PIXEL_PACK_BUFFER, &HostStateSave::m_savedPackBuffer},
    {GL_PIXEL_UNPACK_BUFFER, &HostStateSave::m_savedUnpackBuffer},
};

void HostStateSave::Save(BindingRecord& bindings, GLStateCache& stateCache)
{
    glPushAttrib(kHostAttributeGroups);
    // The client pixel-store state is no attribute group: it is saved and set to GL's defaults here.
    m_hostPack.emplace(PixelStoreGuard::PACK, 4, 0);
    m_hostUnpack.emplace(PixelStoreGuard::UNPACK, 4, 0);
    m_savedMatrixMode = ReadInteger(GL_MATRIX_MODE, GL_MODELVIEW);
    const TextureMatrixLimits limits = TextureMatrixLimits::EnterTextureMatrixMode();
    m_savedActiveTexture = ReadInteger(GL_ACTIVE_TEXTURE, 0);
    SaveStageBindings(limits, bindings);
    SaveFramebufferBindings();
    SaveProgram();
    SaveBufferBindings();
    PushViewMatrices();
    glMatrixMode(m_savedMatrixMode);
    // The host may have changed its blend values since the last use: nothing cached of them holds.
    stateCache.Reset();
    if (g_bDynamicLog)
        ARBHelper::CheckGLErrors();
}

void HostStateSave::Restore(BindingRecord& bindings, GLStateCache& stateCache)
{
    const TextureMatrixLimits limits = TextureMatrixLimits::EnterTextureMatrixMode();
    RestoreStageBindings(limits, bindings);
    m_gl.glActiveTextureARB(m_savedActiveTexture);
    RestoreFramebufferBindings();
    m_gl.glUseProgramObjectARB(m_savedProgram);
    RestoreBufferBindings();
    m_hostUnpack.reset();
    m_hostPack.reset();
    glPopAttrib();
    PopViewMatrices();
    glMatrixMode(m_savedMatrixMode);
    // A wrapper left recorded as bound would, when deleted, bind 0 over the host's object.
    bindings.ForgetWrapperBindings();
    // The pop brought the host's blend values back, and the host may change them before the next use.
    stateCache.Reset();
    if (g_bDynamicLog)
        ARBHelper::CheckGLErrors();
}

// The host's 2D textures are replaced by 0, which is what the cleared stage records say, so the
// plug-in's first bind on any stage reaches GL.
void HostStateSave::SaveStageBindings(const TextureMatrixLimits& limits, BindingRecord& bindings)
{
    for (GLTextureStage& stage : m_savedStages)
        stage = GLTextureStage();
    for (int nStage = 0; nStage < bindings.StageCount(); ++nStage)
    {
        m_gl.glActiveTextureARB(GL_TEXTURE0 + nStage);
        m_savedStages[nStage].nTexture = static_cast<GLuint>(ReadInteger(GL_TEXTURE_BINDING_2D, 0));
        if (limits.HasMatrix(nStage))
        {
            glPushMatrix();
            glLoadIdentity();
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    m_gl.glActiveTextureARB(GL_TEXTURE0);
    bindings.ResetStages(0);
}

void HostStateSave::RestoreStageBindings(const TextureMatrixLimits& limits, BindingRecord& bindings)
{
    bindings.ClearStages();
    for (int nStage = 0; nStage < bindings.StageCount(); ++nStage)
    {
        m_gl.glActiveTextureARB(GL_TEXTURE0 + nStage);
        glBindTexture(GL_TEXTURE_2D, m_savedStages[nStage].nTexture);
        if (limits.HasMatrix(nStage))
            glPopMatrix();
    }
}

void HostStateSave::SaveFramebufferBindings()
{
    m_savedFramebuffer = m_savedDrawFramebuffer = m_savedReadFramebuffer = 0;
    if (m_gl.m_bFramebufferBlit)
    {
        m_savedDrawFramebuffer = ReadInteger(GL_DRAW_FRAMEBUFFER_BINDING, 0);
        m_savedReadFramebuffer = ReadInteger(GL_READ_FRAMEBUFFER_BINDING, 0);
        m_gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, 0);
        m_gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, 0);
    }
    else
    {
        m_savedFramebuffer = ReadInteger(GL_FRAMEBUFFER_BINDING, 0);
        m_gl.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);
    }
}

void HostStateSave::RestoreFramebufferBindings()
{
    if (m_gl.m_bFramebufferBlit)
    {
        m_gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_savedDrawFramebuffer));
        m_gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_savedReadFramebuffer));
    }
    else
    {
        m_gl.glBindFramebufferEXT(GL_FRAMEBUFFER, static_cast<GLuint>(m_savedFramebuffer));
    }
}

void HostStateSave::SaveProgram()
{
    m_savedProgram = ReadInteger(GL_CURRENT_PROGRAM, 0);
    m_gl.glUseProgramObjectARB(0);
}

// A target whose extension the context lacks is left alone: reading or binding it would leave
// GL_INVALID_ENUM for the host to find.
const BindingRecord::BufferTarget* HostStateSave::SupportedBufferTarget(GLenum target) const
{
    const BindingRecord::BufferTarget* pTarget = BindingRecord::FindBufferTarget(target);
    return m_gl.*pTarget->pbCapability ? pTarget : nullptr;
}

void HostStateSave::SaveBufferBindings()
{
    for (const SavedBufferBinding& saved : s_aSavedBufferBindings)
    {
        const BindingRecord::BufferTarget* pTarget = SupportedBufferTarget(saved.target);
        this->*saved.pnSaved = pTarget ? ReadInteger(pTarget->binding, 0) : 0;
    }
    for (const SavedBufferBinding& saved : s_aSavedBufferBindings)
        if (SupportedBufferTarget(saved.target))
            m_gl.glBindBufferARB(saved.target, 0);
}

void HostStateSave::RestoreBufferBindings()
{
    for (const SavedBufferBinding& saved : s_aSavedBufferBindings)
    {
        if (SupportedBufferTarget(saved.target))
            m_gl.glBindBufferARB(saved.target, static_cast<GLuint>(this->*saved.pnSaved));
        this->*saved.pnSaved = 0;
    }
}
