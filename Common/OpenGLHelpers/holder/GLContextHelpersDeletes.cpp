// GLContextHolder: the one road by which a GL name is deleted, and what every record of the share
// group forgets with it, so that no cached record anywhere names a dead object.
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "Common/OpenGLHelpers/holder/ShareGroup.h"
#include "platform/CriticalSectionGuard.h"

#include <algorithm>
#include <new>

void GLContextHolder::DeleteTexture(GLuint texture, int nBoundStage)
{
    if (nBoundStage >= 0 && GetActiveTextureId(nBoundStage) == texture)
        BindTexture(nBoundStage, 0);
    glDeleteTextures(1, &texture);
    m_pShareGroup->ForEachMember([texture](GLContextHolder& member) {
        member.ForgetTexture(texture);
        for (GLFrameBufferObject* pFramebuffer : member.m_framebuffers)
            pFramebuffer->ForgetTexture(texture);
    });
}

void GLContextHolder::DeleteBuffer(const GLBuffer& buffer)
{
    const GLenum target = buffer.GetTarget();
    if (target != 0 && GetCurrentBuffer(target) == &buffer)
        BindBuffer(target, static_cast<GLBuffer*>(nullptr));
    glDeleteBuffersARB(1, &buffer.m_nId);
    m_pShareGroup->ForEachMember([&buffer](GLContextHolder& member) { member.ForgetBuffer(&buffer); });
}

// A program deleted while current lives on in GL; giving it up first frees it now and keeps the holder
// from recording a shader that no longer has a program.
void GLContextHolder::DeleteProgram(const GLShader& shader)
{
    if (m_bindings.Program() == &shader)
        UseShader(static_cast<GLShader*>(nullptr));
    glDeleteObjectARB(shader.m_nId);
    m_pShareGroup->ForEachMember([&shader](GLContextHolder& member) { member.ForgetShader(&shader); });
}

// Query and framebuffer objects are not shared between contexts: only this holder records them.
void GLContextHolder::DeleteQuery(const GLQueryObject& query)
{
    const GLenum target = query.GetTarget();
    if (target != 0 && GetRunningQuery(target) == &query)
        EndQuery(target);
    glDeleteQueriesARB(1, &query.m_nId);
    // GL ends a running query whose name is deleted; no slot may go on naming this one.
    ForgetQuery(&query);
}

void GLContextHolder::DeleteFramebuffer(const GLFrameBufferObject& framebuffer)
{
    glDeleteFramebuffersEXT(1, &framebuffer.m_nId);
    // GL falls back to the default framebuffer wherever the name was bound on this context.
    ForgetFramebuffer(&framebuffer);
    RemoveFramebuffer(&framebuffer);
}

void GLContextHolder::DeleteRenderbuffer(GLuint renderbuffer)
{
    glDeleteRenderbuffersEXT(1, &renderbuffer);
}

bool GLContextHolder::AddFramebuffer(GLFrameBufferObject* pFramebuffer)
{
    CriticalSectionGuard guard(m_pShareGroup->MembersLock());
    try
    {
        m_framebuffers.push_back(pFramebuffer);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void GLContextHolder::RemoveFramebuffer(const GLFrameBufferObject* pFramebuffer)
{
    CriticalSectionGuard guard(m_pShareGroup->MembersLock());
    m_framebuffers.erase(std::remove(m_framebuffers.begin(), m_framebuffers.end(), pFramebuffer),
                         m_framebuffers.end());
}
