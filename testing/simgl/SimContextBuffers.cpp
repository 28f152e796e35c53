// SimContext: buffer objects of ARB_vertex_buffer_object and ARB_pixel_buffer_object.
#include "testing/simgl/SimContext.h"
#include "testing/simgl/SimDriver.h"

#include <GL/glext.h>

#include <cstring>
#include <new>

namespace
{
// Stores each buffer object as a byte vector in the share group's table, while the names bound to
// the four targets belong to the single context. Commands that work on a bound buffer first test
// the target through BufferBinding and then fetch the object with BoundBuffer, so a bad target and
// an empty binding give different errors. Sub-range reads and writes share the checks in
// BufferForRange. A buffer is either mapped or open to sub-range access: MapBuffer sets the flag
// that blocks those transfers, and UnmapBuffer or new storage from BufferData clears it.
bool IsBufferUsage(GLenum usage)
{
    switch (usage)
    {
    case GL_STREAM_DRAW_ARB:
    case GL_STREAM_READ_ARB:
    case GL_STREAM_COPY_ARB:
    case GL_STATIC_DRAW_ARB:
    case GL_STATIC_READ_ARB:
    case GL_STATIC_COPY_ARB:
    case GL_DYNAMIC_DRAW_ARB:
    case GL_DYNAMIC_READ_ARB:
    case GL_DYNAMIC_COPY_ARB:
        return true;
    }
    return false;
}
} // namespace

// Returns the address of the binding, so BindBuffer can replace the name through the same lookup
// that others read it with. Null means the target is not accepted, which the commands report as
// GL_INVALID_ENUM; without pixel buffer support this includes the pack and unpack targets.
GLuint* SimContext::BufferBinding(GLenum target)
{
    switch (target)
    {
    case GL_ARRAY_BUFFER_ARB:
        return &m_arrayBuffer;
    case GL_ELEMENT_ARRAY_BUFFER_ARB:
        return &m_elementBuffer;
    case GL_PIXEL_PACK_BUFFER_ARB:
        return m_pConfig->HasPixelBuffers() ? &m_packBuffer : nullptr;
    case GL_PIXEL_UNPACK_BUFFER_ARB:
        return m_pConfig->HasPixelBuffers() ? &m_unpackBuffer : nullptr;
    }
    return nullptr;
}

// Null stands for an unaccepted target, a zero binding and a name without an object alike, so
// callers test the target themselves before they pick an error code.
BufferObject* SimContext::BoundBuffer(GLenum target)
{
    const GLuint* pBinding = BufferBinding(target);
    return pBinding && *pBinding ? m_pGroup->Buffers().Find(*pBinding) : nullptr;
}

void SimContext::GenBuffers(GLsizei n, GLuint* pNames)
{
    if (n < 0)
        Raise(GL_INVALID_VALUE);
    else
        for (GLsizei i = 0; i < n; ++i)
            pNames[i] = m_pGroup->Buffers().Reserve(m_pConfig->ReusesNames());
}

void SimContext::DeleteBuffers(GLsizei n, const GLuint* pNames)
{
    if (n < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    for (GLsizei i = 0; i < n; ++i)
    {
        // Zero and unknown names are skipped without raising an error.
        if (!pNames[i] || !m_pGroup->Buffers().IsName(pNames[i]))
            continue;
        // One buffer can be bound to several targets at once, so all four bindings are compared.
        // Bindings held by other contexts of the share group are not touched here.
        for (GLuint* pBinding : {&m_arrayBuffer, &m_elementBuffer, &m_packBuffer, &m_unpackBuffer})
            if (*pBinding == pNames[i])
                *pBinding = 0;
        m_pGroup->Buffers().Remove(pNames[i]);
    }
}

void SimContext::BindBuffer(GLenum target, GLuint nName)
{
    GLuint* pBinding = BufferBinding(target);
    if (!pBinding)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    // Binding zero just clears the target. For other names Create runs before the binding is
    // stored, so that BoundBuffer has an object to find.
    if (nName)
        m_pGroup->Buffers().Create(nName);
    *pBinding = nName;
}

GLboolean SimContext::IsBuffer(GLuint nName)
{
    return nName && m_pGroup->Buffers().Find(nName) ? GL_TRUE : GL_FALSE;
}

void SimContext::BufferData(GLenum target, GLsizeiptrARB nSize, const void* pData, GLenum usage)
{
    if (!BufferBinding(target) || !IsBufferUsage(usage))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    if (nSize < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    BufferObject* pBuffer = BoundBuffer(target);
    if (!pBuffer)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // Asked after the argument checks, so a call already in error does not reach it. A failure
    // here leaves the old contents, usage and mapping in place.
    if (m_pConfig->TakeAllocationFailure())
    {
        Raise(GL_OUT_OF_MEMORY);
        return;
    }
    // New storage replaces the old, and a mapping with it; storage the process cannot hold is GL's
    // out-of-memory error, as a real driver reports it.
    try
    {
        // The zero fill settles the contents when pData is null, which asks for storage without
        // supplying data.
        pBuffer->data.assign(static_cast<size_t>(nSize), 0);
    }
    catch (const std::bad_alloc&)
    {
        Raise(GL_OUT_OF_MEMORY);
        return;
    }
    if (pData && nSize)
        std::memcpy(pBuffer->data.data(), pData, static_cast<size_t>(nSize));
    pBuffer->usage = usage;
    pBuffer->bMapped = false;
}

BufferObject* SimContext::BufferForRange(GLenum target, GLintptrARB nOffset, GLsizeiptrARB nSize)
{
    if (!BufferBinding(target))
    {
        Raise(GL_INVALID_ENUM);
        return nullptr;
    }
    BufferObject* pBuffer = BoundBuffer(target);
    if (!pBuffer || pBuffer->bMapped)
    {
        Raise(GL_INVALID_OPERATION);
        return nullptr;
    }
    // The sign tests come first, so the casts to size_t never see a negative value. With 16 bytes
    // of storage, offset 12 and size 4 add up to 16 and pass, while size 5 gives 17 and fails;
    // offset 16 with size 0 is a valid empty range.
    if (nOffset < 0 || nSize < 0 || static_cast<size_t>(nOffset) + static_cast<size_t>(nSize) > pBuffer->data.size())
    {
        Raise(GL_INVALID_VALUE);
        return nullptr;
    }
    return pBuffer;
}

void SimContext::BufferSubData(GLenum target, GLintptrARB nOffset, GLsizeiptrARB nSize, const void* pData)
{
    BufferObject* pBuffer = BufferForRange(target, nOffset, nSize);
    if (pBuffer && pData && nSize)
        std::memcpy(pBuffer->data.data() + nOffset, pData, static_cast<size_t>(nSize));
}

void SimContext::GetBufferSubData(GLenum target, GLintptrARB nOffset, GLsizeiptrARB nSize, void* pData)
{
    const BufferObject* pBuffer = BufferForRange(target, nOffset, nSize);
    if (pBuffer && pData && nSize)
        std::memcpy(pData, pBuffer->data.data() + nOffset, static_cast<size_t>(nSize));
}

void* SimContext::MapBuffer(GLenum target, GLenum access)
{
    if (!BufferBinding(target) ||
        (access != GL_READ_ONLY_ARB && access != GL_WRITE_ONLY_ARB && access != GL_READ_WRITE_ARB))
    {
        Raise(GL_INVALID_ENUM);
        return nullptr;
    }
    BufferObject* pBuffer = BoundBuffer(target);
    if (!pBuffer || pBuffer->bMapped)
    {
        Raise(GL_INVALID_OPERATION);
        return nullptr;
    }
    pBuffer->bMapped = true;
    pBuffer->access = access;
    // The caller gets the vector's own storage, not a copy, so its writes take effect at once. The
    // pointer must not be used after BufferData, which may reallocate that storage.
    return pBuffer->data.data();
}

GLboolean SimContext::UnmapBuffer(GLenum target)
{
    if (!BufferBinding(target))
    {
        Raise(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    BufferObject* pBuffer = BoundBuffer(target);
    if (!pBuffer || !pBuffer->bMapped)
    {
        Raise(GL_INVALID_OPERATION);
        return GL_FALSE;
    }
    // The access mode is left as it was, so GetBufferParameteriv still reports the one from the
    // last mapping.
    pBuffer->bMapped = false;
    return GL_TRUE;
}

void SimContext::GetBufferParameteriv(GLenum target, GLenum pname, GLint* pValue)
{
    if (!BufferBinding(target))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    const BufferObject* pBuffer = BoundBuffer(target);
    if (!pBuffer)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    switch (pname)
    {
    case GL_BUFFER_SIZE_ARB:
        *pValue = static_cast<GLint>(pBuffer->data.size());
        break;
    case GL_BUFFER_USAGE_ARB:
        *pValue = static_cast<GLint>(pBuffer->usage);
        break;
    case GL_BUFFER_ACCESS_ARB:
        *pValue = static_cast<GLint>(pBuffer->access);
        break;
    case GL_BUFFER_MAPPED_ARB:
        *pValue = pBuffer->bMapped ? GL_TRUE : GL_FALSE;
        break;
    default:
        Raise(GL_INVALID_ENUM);
    }
}
