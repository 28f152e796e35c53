// GLTexture: one 2D texture, either made by the library with storage of its own or borrowed from the
// host, which gets it back with the filter and wrap parameters it had.
#pragma once

#include "Common/OpenGLHelpers/wrappers/GLResource.h"
#include "IGLTexture2.h"

// Every bind goes through the holder's stage record: the texture stays on the stage it was last
// bound on, and is bound again (on the stage the holder picks) only when something else took it.
class GLTexture final : public IGLTexture2, public GLResource
{
public:
    GLTexture() = default;
    ~GLTexture() override = default;

    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    // IUnknown: IUnknown, IGLTexture and IGLTexture2 are answered; nothing is counted.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 1; }
    ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }

    // IGLTexture2
    bool STDMETHODCALLTYPE SetData(int nPixelFormat, const void* pPixels, int nRowBytes) noexcept override;
    bool STDMETHODCALLTYPE SetFilter(GLint filter) noexcept override;
    bool STDMETHODCALLTYPE SetWrap(GLint mode) noexcept override;
    GLint STDMETHODCALLTYPE GetFormat() noexcept override { return m_nFormat; }
    GLint STDMETHODCALLTYPE GetWidth() noexcept override { return m_nWidth; }
    GLint STDMETHODCALLTYPE GetHeight() noexcept override { return m_nHeight; }
    bool STDMETHODCALLTYPE IsValid() noexcept override { return m_nId != 0 && m_pContext != nullptr; }
    GLuint STDMETHODCALLTYPE GetId() noexcept override { return m_nId; }

    // What every texture the library makes starts with, and gets back when it is handed out again:
    // clamped to the edge and not filtered.
    static constexpr GLint kDefaultFilter = GL_NEAREST;
    static constexpr GLint kDefaultWrap = GL_CLAMP_TO_EDGE;
    // The default parameters for the texture bound on the active stage.
    static void SendDefaultParameters();
    bool SetDefaultParameters() noexcept;

    // A new texture with storage of the internal format and the default parameters, left bound on a
    // stage of the holder. A holder that is not valid counts as none: false, no GL call.
    bool Create(GLContextHolder* pHolder, GLint internalFormat, GLint width, GLint height) noexcept;
    // Adopts the host's texture: its size, format and parameters are read from GL. False for a null
    // or invalid holder and for texture name 0.
    bool Wrap(GLContextHolder* pHolder, GLuint texture) noexcept;

    // The stage the texture is bound on, binding it on the holder's choice of stage when the record
    // shows another texture there; -1 for an empty wrapper. The stage is not made active.
    int EnsureBound() noexcept;
    // Binds the texture through holder, its own or that of another context of its share group, and
    // returns the stage.
    int BindOn(GLContextHolder& holder);

    // What the texture is charged to the cache; 0 for an internal format outside the size table.
    long long GetSizeKB() const;
    static unsigned GetBytesPerPixel(GLint internalFormat);

    // A borrowed texture gets its parameters back and is unbound, never deleted.
    bool DeleteGLObject() noexcept override;

    bool IsWrapped() const { return m_bWrapped; }
    int GetStage() const { return m_nStage; }

private:
    // SetFilter and SetWrap: one of two accepted values, sent for both parameters, skipped when
    // recorded already.
    bool SetParameterPair(GLint value, GLint acceptedA, GLint acceptedB, GLint& recorded, GLenum first,
                          GLenum second);
    void RestoreHostParameters(GLContextHolder& holder);

    GLint m_nFormat = 0;
    GLint m_nWidth = 0;
    GLint m_nHeight = 0;
    int m_nStage = -1;
    GLint m_nFilter = 0;
    GLint m_nWrap = 0;
    bool m_bWrapped = false;
    GLint m_nSavedMagFilter = 0;
    GLint m_nSavedMinFilter = 0;
    GLint m_nSavedWrapS = 0;
    GLint m_nSavedWrapT = 0;
};
