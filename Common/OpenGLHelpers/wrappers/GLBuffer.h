// GLBuffer: one ARB_vertex_buffer_object buffer, bound through the buffer cache of the holder of the
// current context of its share group. Data operations work only while that holder records it as the
// buffer bound on the target of its Bind.
#pragma once

#include "Common/OpenGLHelpers/wrappers/GLResource.h"
#include "IGLBuffer2.h"

class GLBuffer final : public IGLBuffer2, public GLResource
{
public:
    GLBuffer() = default;

    // IUnknown: answers IUnknown, IGLBuffer and IGLBuffer2; no reference counting.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 1; }
    ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }

    // IGLBuffer2
    bool STDMETHODCALLTYPE Bind(GLenum target) noexcept override;
    bool STDMETHODCALLTYPE Unbind() noexcept override;
    bool STDMETHODCALLTYPE SetSubData(INT64 offset, INT64 size, const void* pData) noexcept override;
    bool STDMETHODCALLTYPE GetSubData(INT64 offset, INT64 size, void* pData) noexcept override;
    void* STDMETHODCALLTYPE Map(bool bRead, bool bWrite) noexcept override;
    bool STDMETHODCALLTYPE Unmap() noexcept override;
    GLenum STDMETHODCALLTYPE GetUsage() noexcept override { return m_nUsage; }
    INT64 STDMETHODCALLTYPE GetSize() noexcept override { return m_nSize; }
    bool STDMETHODCALLTYPE IsValid() noexcept override { return m_nId != 0 && m_pContext; }
    GLuint STDMETHODCALLTYPE GetId() noexcept override { return m_nId; }

    // Allocates nSize bytes of storage with the usage hint; the holder's GL_ARRAY_BUFFER binding is
    // the same afterwards as before.
    bool Create(GLContextHolder* pHolder, GLenum usage, GLuint nSize);
    bool DeleteGLObject() override;

    // The target of the last successful Bind; 0 when unbound.
    GLenum GetTarget() const { return m_nTarget; }
    bool IsMapped() const { return m_bMapped; }
    // At a give-back: unmapped and unbound.
    void PrepareForReuse();

private:
    bool IsBound();
    bool IsRangeInside(INT64 offset, INT64 size) const;

    GLenum m_nUsage = 0;
    INT64 m_nSize = 0;
    GLenum m_nTarget = 0;
    bool m_bMapped = false;
};
