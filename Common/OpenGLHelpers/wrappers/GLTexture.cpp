// GLTexture: creation, wrapping of host textures, uploads and parameters, all bound through the
// holder's stage record.
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"

#include "Common/OpenGLHelpers/wrappers/CallerRows.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/holder/PixelBufferGuard.h"
#include "Common/OpenGLHelpers/wrappers/PixelFormatTable.h"
#include "Common/OpenGLHelpers/holder/PixelStoreGuard.h"
#include "log/LogMessage.h"
#include "platform/InterfaceTable.h"

namespace
{
const IID* const kTextureIds[] = {&IID_IGLTexture, &IID_IGLTexture2};

bool IsFloatFormat(GLint internalFormat)
{
    return internalFormat == GL_RGBA32F_ARB || internalFormat == GL_ALPHA32F_ARB ||
           internalFormat == GL_RGBA16F_ARB || internalFormat == GL_ALPHA16F_ARB;
}

// A holder that failed its validity test refuses every bind, so the storage, the parameters and
// the reads would all go to whatever texture happens to be bound: it counts as no holder.
GLContextHolder* UsableHolder(GLContextHolder* pHolder)
{
    return pHolder && pHolder->IsValid() ? pHolder : nullptr;
}
} // namespace

HRESULT GLTexture::QueryInterface(REFIID riid, void** ppv) noexcept
{
    return QueryInterfaceByTable(this, riid, ppv, kTextureIds);
}

unsigned GLTexture::GetBytesPerPixel(GLint internalFormat)
{
    switch (internalFormat)
    {
    case GL_ALPHA8:
        return 1;
    case GL_RGBA8:
        return 4;
    case GL_RGBA32F_ARB:
        return 16;
    case GL_ALPHA32F_ARB:
        return 4;
    case GL_RGBA16F_ARB:
        return 8;
    case GL_ALPHA16F_ARB:
        return 2;
    default:
        return 0;
    }
}

// In 64 bits: RGBA8 at 32768 x 32768 is 4 GB, which 32 bits would charge as nothing.
long long GLTexture::GetSizeKB() const
{
    return static_cast<long long>(GetBytesPerPixel(m_nFormat)) * m_nHeight * m_nWidth / 1024;
}

bool GLTexture::Create(GLContextHolder* pHolder, GLint internalFormat, GLint width, GLint height) noexcept
{
    pHolder = UsableHolder(pHolder);
    if (!BeginCreation(pHolder))
    {
        m_bCreated = true;
        return false;
    }
    glGenTextures(1, &m_nId);
    m_nStage = pHolder->GetUnusedTextureStage();
    pHolder->BindTexture(m_nStage, m_nId);

    const GLenum uploadType = IsFloatFormat(internalFormat) ? GL_FLOAT : GL_UNSIGNED_BYTE;
    const bool bAllocated = CheckedAllocation([&] {
        const PixelBufferGuard unpackBuffer(*pHolder, PixelStoreGuard::UNPACK, PixelBufferGuard::STORAGE);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_BGRA, uploadType, nullptr);
    });
    SendDefaultParameters();

    m_nFormat = internalFormat;
    m_nWidth = width;
    m_nHeight = height;
    m_nFilter = kDefaultFilter;
    m_nWrap = kDefaultWrap;
    m_bWrapped = false;
    m_bCreated = true;
    return CheckErrors() && bAllocated;
}

bool GLTexture::Wrap(GLContextHolder* pHolder, GLuint texture) noexcept
{
    pHolder = UsableHolder(pHolder);
    if (!BeginCreation(pHolder))
        return false;
    // Name 0 is GL's default texture, which belongs to no one and has no size to adopt; a name that is
    // no texture would be made one by the bind below.
    if (texture == 0 || !glIsTexture(texture))
    {
        m_pContext = nullptr;
        return false;
    }
    m_nId = texture;

    int nFoundStage = -1;
    for (int nStage = 0; nStage < pHolder->GetMaxTextureStageCount(); ++nStage)
    {
        if (pHolder->GetActiveTextureId(nStage) == texture)
            nFoundStage = nStage;
    }
    if (nFoundStage >= 0)
    {
        m_nStage = nFoundStage;
        pHolder->SetActiveTextureStage(m_nStage);
    }
    else
    {
        m_nStage = pHolder->GetUnusedTextureStage();
        pHolder->BindTexture(m_nStage, texture);
    }

    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &m_nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &m_nHeight);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &m_nFormat);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &m_nSavedMagFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &m_nSavedMinFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &m_nSavedWrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &m_nSavedWrapT);
    m_nFilter = m_nSavedMagFilter;
    m_nWrap = m_nSavedWrapT;
    m_bWrapped = true;
    return CheckErrors();
}

int GLTexture::EnsureBound() noexcept
{
    if (m_nId == 0 || !m_pContext)
        return -1;
    if (m_nStage >= 0 && m_pContext->GetActiveTextureId(m_nStage) == m_nId)
        return m_nStage;
    m_nStage = m_pContext->GetUnusedTextureStage();
    m_pContext->BindTexture(m_nStage, m_nId);
    return m_nStage;
}

// On a context of the share group other than its own, the texture takes a free stage of that
// context's holder each time: its own stage number means something only on its own context.
int GLTexture::BindOn(GLContextHolder& holder)
{
    if (&holder == m_pContext)
        return EnsureBound();
    const int nStage = holder.GetUnusedTextureStage();
    holder.BindTexture(nStage, m_nId);
    return nStage;
}

bool GLTexture::SetData(int nPixelFormat, const void* pPixels, int nRowBytes) noexcept
{
    LogScope scope("GLTexture::SetData");
    GLContextHolder* pHolder = CurrentHolder();
    if (m_nId == 0 || !pHolder)
        return false;
    const PixelFormatInfo& upload = PixelFormatTable::Of(nPixelFormat);
    if (upload.uploadFormat == 0)
        return false;
    if (!upload.IsTransferableWith(*this))
    {
        LOG_MESSAGE(scope, LOG_ERROR, "ARB_half_float_pixel is not supported, cannot set data for PF_BGRA16");
        return false;
    }
    // A null pointer is an offset of 0 into a bound pixel-unpack buffer; without one GL would read
    // through it.
    if (!pPixels && !pHolder->GetCurrentBuffer(GL_PIXEL_UNPACK_BUFFER))
        return false;

    // A stride GL cannot take as it stands is refused rather than rounded.
    const CallerRows rows(nRowBytes, m_nWidth, m_nHeight, upload.nUploadBytesPerPixel);
    if (!rows.Fit())
        return false;

    pHolder->SetActiveTextureStage(BindOn(*pHolder));
    {
        // The host's row length, skips, swaps and alignment would all change what GL reads, and so
        // would its unpack buffer.
        const PixelBufferGuard unpackBuffer(*pHolder, PixelStoreGuard::UNPACK, PixelBufferGuard::TRANSFER);
        PixelStoreGuard unpack(PixelStoreGuard::UNPACK, 1, rows.RowLength());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_nWidth, m_nHeight, upload.uploadFormat, upload.uploadType,
                        rows.First(pPixels));
    }
    return CheckErrors();
}

bool GLTexture::SetParameterPair(GLint value, GLint acceptedA, GLint acceptedB, GLint& recorded, GLenum first,
                                 GLenum second)
{
    if (m_nId == 0 || !m_pContext || (value != acceptedA && value != acceptedB))
        return false;
    if (value == recorded)
        return true;
    GLContextHolder* pHolder = CurrentHolder();
    if (!pHolder)
        return false;
    const int nStage = BindOn(*pHolder);
    if (nStage >= 0)
    {
        pHolder->SetActiveTextureStage(nStage);
        glTexParameteri(GL_TEXTURE_2D, first, value);
        glTexParameteri(GL_TEXTURE_2D, second, value);
    }
    recorded = value;
    return true;
}

void GLTexture::SendDefaultParameters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kDefaultWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kDefaultWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kDefaultFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, kDefaultFilter);
}

bool GLTexture::SetDefaultParameters() noexcept
{
    const bool bFiltered = SetFilter(kDefaultFilter);
    const bool bWrapped = SetWrap(kDefaultWrap);
    return bFiltered && bWrapped;
}

bool GLTexture::SetFilter(GLint filter) noexcept
{
    return SetParameterPair(filter, GL_NEAREST, GL_LINEAR, m_nFilter, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER);
}

bool GLTexture::SetWrap(GLint mode) noexcept
{
    return SetParameterPair(mode, GL_REPEAT, GL_CLAMP_TO_EDGE, m_nWrap, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T);
}

void GLTexture::RestoreHostParameters(GLContextHolder& holder)
{
    const int nStage = BindOn(holder);
    if (nStage < 0)
        return;
    holder.SetActiveTextureStage(nStage);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_nSavedMinFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_nSavedMagFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m_nSavedWrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m_nSavedWrapT);
}

bool GLTexture::DeleteGLObject() noexcept
{
    if (m_nId == 0)
        return true;
    GLContextHolder* pHolder = CurrentHolder();
    // With no context of its share group current the name would be another group's: nothing of it
    // is touched, and the owner keeps the wrapper for a later try.
    if (m_pContext && !pHolder)
        return false;
    if (pHolder && m_bWrapped)
    {
        RestoreHostParameters(*pHolder);
        if (pHolder == m_pContext && m_nStage >= 0 && m_pContext->GetActiveTextureId(m_nStage) == m_nId)
            m_pContext->BindTexture(m_nStage, 0);
    }
    else if (pHolder)
    {
        pHolder->DeleteTexture(m_nId, pHolder == m_pContext ? m_nStage : -1);
    }
    m_nId = 0;
    m_pContext = nullptr;
    return true;
}
