// The pixel-store parameters of one transfer, set only where the host's differ and put back after.
#include "Common/OpenGLHelpers/holder/PixelStoreGuard.h"

namespace
{
const GLenum kPackNames[] = {GL_PACK_ALIGNMENT,   GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                             GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST};
const GLenum kUnpackNames[] = {GL_UNPACK_ALIGNMENT,   GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                               GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST};
} // namespace

PixelStoreGuard::PixelStoreGuard(Direction direction, GLint nAlignment, GLint nRowLength)
{
    const GLenum* pNames = direction == PACK ? kPackNames : kUnpackNames;
    // Alignment, row length, skip rows, skip pixels, swap bytes, LSB first.
    const GLint anWanted[kParameters] = {nAlignment, nRowLength, 0, 0, GL_FALSE, GL_FALSE};
    for (int i = 0; i < kParameters; ++i)
    {
        m_aNames[i] = pNames[i];
        m_anSaved[i] = anWanted[i];
        glGetIntegerv(m_aNames[i], &m_anSaved[i]);
        m_abChanged[i] = m_anSaved[i] != anWanted[i];
        if (m_abChanged[i])
            glPixelStorei(m_aNames[i], anWanted[i]);
    }
}

PixelStoreGuard::~PixelStoreGuard()
{
    for (int i = 0; i < kParameters; ++i)
        if (m_abChanged[i])
            glPixelStorei(m_aNames[i], m_anSaved[i]);
}
