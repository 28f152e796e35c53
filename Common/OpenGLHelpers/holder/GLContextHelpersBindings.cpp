// GLContextHolder: the cached reads that reach GL, and the interface's binds, which take the
// library's own wrappers.
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"

template <typename Value>
bool GLContextHolder::ReadState(GLenum name, Value* pValues)
{
    // CachedGet sends a null pointer here too, so this test covers both interface getters.
    if (!pValues)
        return false;
    return Bracketed([&] { m_stateCache.Read(name, pValues); });
}

// CachedGet in the header calls ReadState from other translation units, which need these
// instantiations to link.
template bool GLContextHolder::ReadState<GLint>(GLenum name, GLint* pValues);
template bool GLContextHolder::ReadState<GLfloat>(GLenum name, GLfloat* pValues);

bool STDMETHODCALLTYPE GLContextHolder::BindBuffer(GLenum target, IGLBuffer* pBuffer) noexcept
{
    if (!m_bValid)
        return false;
    // The cast selects the GLBuffer overload, avoiding endless recursion; it is unchecked.
    return BindBuffer(target, static_cast<GLBuffer*>(pBuffer));
}

bool STDMETHODCALLTYPE GLContextHolder::UseShader(IGLShader* pShader) noexcept
{
    if (!m_bValid)
        return false;
    return UseShader(static_cast<GLShader*>(pShader));
}
