// The host's pixel buffer of one transfer, set aside and bound again.
#include "Common/OpenGLHelpers/holder/PixelBufferGuard.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

PixelBufferGuard::PixelBufferGuard(GLContextHolder& holder, PixelStoreGuard::Direction direction, Use use)
    : m_pfnBindBuffer(holder.glBindBufferARB),
      m_target(direction == PixelStoreGuard::PACK ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER), m_setAside(0),
      m_bKept(false)
{
    if (!holder.m_bPixelBufferObject || !m_pfnBindBuffer)
        return;
    // The holder's record says what the library bound; GL says what is bound, the host's included.
    GLint nBound = 0;
    glGetIntegerv(direction == PixelStoreGuard::PACK ? GL_PIXEL_PACK_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING,
                  &nBound);
    if (nBound == 0)
        return;
    const GLBuffer* pKept = use == TRANSFER ? holder.GetCurrentBuffer(m_target) : nullptr;
    m_bKept = pKept && static_cast<GLuint>(nBound) == pKept->m_nId;
    if (m_bKept)
        return;
    m_setAside = static_cast<GLuint>(nBound);
    // Past the holder's cache, and back before the block ends: its record is as true afterwards as
    // it was before.
    m_pfnBindBuffer(m_target, 0);
}

PixelBufferGuard::~PixelBufferGuard()
{
    if (m_setAside != 0)
        m_pfnBindBuffer(m_target, m_setAside);
}
