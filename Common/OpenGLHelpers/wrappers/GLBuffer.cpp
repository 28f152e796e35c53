// GLBuffer: creation, binding through the holder, data copies and mapping.
#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "platform/InterfaceTable.h"

HRESULT STDMETHODCALLTYPE GLBuffer::QueryInterface(REFIID riid, void** ppv) noexcept
{
    static const IID* const s_apIds[] = {&IID_IGLBuffer, &IID_IGLBuffer2};
    return QueryInterfaceByTable(this, riid, ppv, s_apIds);
}

bool GLBuffer::Create(GLContextHolder* pHolder, GLenum usage, GLuint nSize)
{
    bool bAllocated = false;
    if (BeginCreation(pHolder) && m_bVertexBufferObject)
    {
        glGenBuffersARB(1, &m_nId);
        GLBuffer* pPrevious = pHolder->GetCurrentBuffer(GL_ARRAY_BUFFER);
        pHolder->BindBuffer(GL_ARRAY_BUFFER, this);
        bAllocated = CheckedAllocation(
            [&] { glBufferDataARB(GL_ARRAY_BUFFER, static_cast<GLsizeiptrARB>(nSize), nullptr, usage); });
        pHolder->BindBuffer(GL_ARRAY_BUFFER, pPrevious);
        m_nSize = nSize;
        m_nUsage = usage;
    }
    m_nTarget = 0;
    m_bMapped = false;
    m_bCreated = true;
    const bool bChecked = pHolder && CheckErrors();
    return bAllocated && bChecked;
}

bool GLBuffer::DeleteGLObject()
{
    if (m_nId == 0)
        return true;
    m_pContext->DeleteBuffer(*this);
    m_nTarget = 0;
    m_nId = 0;
    m_pContext = nullptr;
    return true;
}

// A binding is a context's: the buffer is bound, and recorded as bound, in the holder of whichever
// context of its share group is current, so that its data calls reach it there and nowhere else.
bool STDMETHODCALLTYPE GLBuffer::Bind(GLenum target) noexcept
{
    GLContextHolder* pHolder = CurrentHolder();
    if (!pHolder)
        return false;
    const bool bBound = pHolder->BindBuffer(target, this);
    if (bBound)
        m_nTarget = target;
    return bBound;
}

bool STDMETHODCALLTYPE GLBuffer::Unbind() noexcept
{
    GLContextHolder* pHolder = CurrentHolder();
    if (!pHolder)
        return false;
    if (m_nTarget != 0 && pHolder->GetCurrentBuffer(m_nTarget) == this)
    {
        pHolder->BindBuffer(m_nTarget, static_cast<GLBuffer*>(nullptr));
        m_nTarget = 0;
    }
    return true;
}

bool GLBuffer::IsBound()
{
    GLContextHolder* pHolder = CurrentHolder();
    return pHolder && m_bVertexBufferObject && m_nTarget != 0 && pHolder->GetCurrentBuffer(m_nTarget) == this;
}

bool GLBuffer::IsRangeInside(INT64 offset, INT64 size) const
{
    // offset + size cannot overflow once both are known to lie within the buffer's size.
    return offset >= 0 && size > 0 && offset <= m_nSize && size <= m_nSize - offset;
}

bool STDMETHODCALLTYPE GLBuffer::SetSubData(INT64 offset, INT64 size, const void* pData) noexcept
{
    if (m_bMapped || !IsRangeInside(offset, size) || !pData || !IsBound())
        return false;
    glBufferSubDataARB(m_nTarget, static_cast<GLintptrARB>(offset), static_cast<GLsizeiptrARB>(size), pData);
    return CheckErrors();
}

bool STDMETHODCALLTYPE GLBuffer::GetSubData(INT64 offset, INT64 size, void* pData) noexcept
{
    if (m_bMapped || !IsRangeInside(offset, size) || !pData || !IsBound())
        return false;
    glGetBufferSubDataARB(m_nTarget, static_cast<GLintptrARB>(offset), static_cast<GLsizeiptrARB>(size), pData);
    return CheckErrors();
}

void* STDMETHODCALLTYPE GLBuffer::Map(bool bRead, bool bWrite) noexcept
{
    if (!bRead && !bWrite)
        return nullptr;
    const GLenum access = bRead && bWrite ? GL_READ_WRITE_ARB : (bRead ? GL_READ_ONLY_ARB : GL_WRITE_ONLY_ARB);
    if (m_bMapped || !IsBound())
        return nullptr;
    void* pMapped = glMapBufferARB(m_nTarget, access);
    m_bMapped = pMapped != nullptr;
    return pMapped;
}

bool STDMETHODCALLTYPE GLBuffer::Unmap() noexcept
{
    if (!m_bMapped || !IsBound())
        return false;
    const GLboolean bIntact = glUnmapBufferARB(m_nTarget);
    // Unmapped either way: GL reports lost contents only once the mapping is gone.
    m_bMapped = false;
    return bIntact && CheckErrors();
}

// The next user of a cached buffer must get it usable: a mapping left open would refuse its copies.
void GLBuffer::PrepareForReuse()
{
    if (m_bMapped && m_nTarget != 0 && (IsBound() || Bind(m_nTarget)))
        Unmap();
    Unbind();
}
