// GLFrameBufferObject and GLRenderBufferImage: creation, attachments, completeness and deletion.
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "Common/OpenGLHelpers/holder/PixelBufferGuard.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <initializer_list>

// Keeps a framebuffer's colour and depth attachments as records beside the GL state, so that
// repeated attaches and completeness checks can often be answered without the driver. Attaching
// goes through ChangeAttachment, which compares the wanted record with the stored one and borrows
// a binding from the holder when the framebuffer has none. The completeness check turns both
// records into a configuration and compares it with the last one GL accepted. A texture is
// recorded by name but a render buffer by pointer, so an attached render buffer must outlive its
// record.
bool GLFrameBufferObject::Attachment::IsPresent() const
{
    return (type == GL_TEXTURE_2D && texture != 0) || (type == GL_RENDERBUFFER && pRenderBuffer);
}

// The texture size and format are left out because a wanted record is built with zeros there:
// texture 7 recorded as 512x512 must equal a wanted texture 7 of 0x0, or each repeated attach
// would look like a change.
bool GLFrameBufferObject::Attachment::operator==(const Attachment& other) const
{
    return type == other.type && texture == other.texture && pRenderBuffer == other.pRenderBuffer;
}

bool GLFrameBufferObject::Image::operator==(const Image& other) const
{
    return type == other.type && name == other.name && nWidth == other.nWidth && nHeight == other.nHeight &&
           nFormat == other.nFormat && nSamples == other.nSamples;
}

bool GLFrameBufferObject::Configuration::IsKnown() const
{
    // An absent image has type 0 and counts as known, so a framebuffer without depth can still
    // have its verdict remembered. Render buffers pass too, as their wrapper supplies the image.
    for (const Image* pImage : {&color, &depth})
        if (pImage->type == GL_TEXTURE_2D && pImage->nFormat == 0)
            return false;
    return true;
}

bool GLFrameBufferObject::Create(GLContextHolder* pHolder, GLint width, GLint height, bool bFloat)
{
    // The holder lists its framebuffers, so that a texture deleted on any context of its share group
    // leaves their attachment records.
    if (!BeginCreation(pHolder) || !pHolder->AddFramebuffer(this))
    {
        // While m_nId is 0, this flag makes a later CheckErrors report failure.
        m_bCreated = true;
        return false;
    }
    // The bindings are read from the holder and changed through it below, so its records keep
    // matching GL.
    const GLuint previousTexture = pHolder->GetActiveTextureId(-1);
    const GLenum workTarget = ReadFramebufferTarget();
    GLFrameBufferObject* pPreviousFramebuffer = pHolder->GetFramebuffer(workTarget);
    pHolder->BindFramebuffer(nullptr, workTarget);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    pHolder->BindTexture(-1, texture);
    {
        // With a pixel unpack buffer bound, GL would take the null pointer as offset 0 into that
        // buffer instead of as "no data". The guard lives for this one call.
        const PixelBufferGuard unpackBuffer(*pHolder, PixelStoreGuard::UNPACK, PixelBufferGuard::STORAGE);
        glTexImage2D(GL_TEXTURE_2D, 0, bFloat ? GL_RGBA32F_ARB : GL_RGBA8, width, height, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    GLTexture::SendDefaultParameters();

    // Some drivers settle a framebuffer's kind at its first bind with a colour attachment; the
    // object is then left with no attachment at all.
    glGenFramebuffersEXT(1, &m_nId);
    pHolder->BindFramebuffer(this, workTarget);
    glFramebufferTexture2DEXT(workTarget, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferTexture2DEXT(workTarget, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    pHolder->BindFramebuffer(nullptr, workTarget);

    // The texture is already detached here. Deleting a bound texture resets GL's binding to 0, so
    // the previous one is bound again only after the deletion.
    pHolder->DeleteTexture(texture, -1);
    pHolder->BindTexture(-1, previousTexture);
    pHolder->BindFramebuffer(pPreviousFramebuffer, workTarget);

    m_nWidth = width;
    m_nHeight = height;
    m_bFloat = bFloat;
    // A wrapper may be created again. A record left from its former framebuffer could equal a
    // wanted attachment, and ChangeAttachment would then skip the GL call on the new, empty one.
    m_color = Attachment();
    m_depth = Attachment();
    m_bCompleteKnown = false;
    // Set before CheckErrors, which reports a missing GL name only once a creation has run.
    m_bCreated = true;
    return CheckErrors();
}

GLFrameBufferObject::Attachment* GLFrameBufferObject::FindAttachment(GLenum attachment)
{
    return const_cast<Attachment*>(static_cast<const GLFrameBufferObject*>(this)->FindAttachment(attachment));
}

const GLFrameBufferObject::Attachment* GLFrameBufferObject::FindAttachment(GLenum attachment) const
{
    switch (attachment)
    {
    case GL_COLOR_ATTACHMENT0:
        return &m_color;
    case GL_DEPTH_ATTACHMENT:
        return &m_depth;
    // Any other attachment point has no record: queries answer as if nothing were attached, and
    // ChangeAttachment makes no attach call.
    default:
        return nullptr;
    }
}

// Attaching texture 7 twice in a row to one point reaches GL once. The result comes from
// CheckErrors even when nothing changed, so it tells whether the wrapper still has its GL name,
// not whether a call was made.
template <typename Attach>
bool GLFrameBufferObject::ChangeAttachment(GLenum attachment, const Attachment& wanted, Attach attach)
{
    if (!m_pContext)
        return false;
    Attachment* pRecord = FindAttachment(attachment);
    if (pRecord && !(*pRecord == wanted))
    {
        *pRecord = wanted;
        // The attach call acts on whatever is bound to the target, so a framebuffer already bound
        // is changed in place and needs no rebinding.
        const GLenum boundTarget = GetBoundTarget();
        if (boundTarget != 0)
        {
            attach(boundTarget);
        }
        else
        {
            const GLenum target = DrawFramebufferTarget();
            GLFrameBufferObject* pPrevious = m_pContext->GetFramebuffer(target);
            m_pContext->BindFramebuffer(this, target);
            attach(target);
            m_pContext->BindFramebuffer(pPrevious, target);
        }
    }
    return CheckErrors();
}

bool GLFrameBufferObject::AttachTexture(GLuint texture, GLenum attachment)
{
    // Texture 0 leaves a record with type GL_TEXTURE_2D and name 0, which IsPresent reads as
    // absent. The zeros at the end mean that the image is not known.
    const Attachment wanted = {GL_TEXTURE_2D, texture, nullptr, 0, 0, 0};
    return ChangeAttachment(attachment, wanted, [&](GLenum target) {
        glFramebufferTexture2DEXT(target, attachment, GL_TEXTURE_2D, texture, 0);
    });
}

// A host's texture is the host's to give storage of another size or format, whatever its wrapper read.
bool GLFrameBufferObject::AttachTexture(GLTexture& texture, GLenum attachment)
{
    // Must run before the size is filled in, because a changed attachment overwrites the whole
    // record with zeros. The fill below also happens when the same texture was already attached,
    // which refreshes a size that has changed since.
    const bool bAttached = AttachTexture(texture.GetId(), attachment);
    Attachment* pRecord = FindAttachment(attachment);
    if (pRecord && pRecord->type == GL_TEXTURE_2D && pRecord->texture == texture.GetId() && !texture.IsWrapped())
    {
        pRecord->nTextureWidth = texture.GetWidth();
        pRecord->nTextureHeight = texture.GetHeight();
        pRecord->nTextureFormat = texture.GetFormat();
    }
    return bAttached;
}

bool GLFrameBufferObject::AttachRenderBuffer(GLRenderBufferImage* pRenderBuffer, GLenum attachment)
{
    const Attachment wanted = {GL_RENDERBUFFER, 0, pRenderBuffer, 0, 0, 0};
    return ChangeAttachment(attachment, wanted, [&](GLenum target) {
        glFramebufferRenderbufferEXT(target, attachment, GL_RENDERBUFFER, pRenderBuffer ? pRenderBuffer->m_nId : 0);
    });
}

GLenum GLFrameBufferObject::GetAttachmentType(GLenum attachment) const
{
    const Attachment* pRecord = FindAttachment(attachment);
    // A detached record keeps its type, so the type alone would still name an attachment.
    return pRecord && pRecord->IsPresent() ? pRecord->type : 0;
}

GLuint GLFrameBufferObject::GetColorTexture() const
{
    return m_color.IsPresent() && m_color.type == GL_TEXTURE_2D ? m_color.texture : 0;
}

GLRenderBufferImage* GLFrameBufferObject::GetAttachedRenderBuffer(GLenum attachment) const
{
    const Attachment* pRecord = FindAttachment(attachment);
    return pRecord && pRecord->IsPresent() && pRecord->type == GL_RENDERBUFFER ? pRecord->pRenderBuffer : nullptr;
}

// Clearing the record also changes the current configuration, so a completeness verdict remembered
// with this texture no longer matches.
void GLFrameBufferObject::ForgetTexture(GLuint texture)
{
    for (Attachment* pRecord : {&m_color, &m_depth})
        if (pRecord->IsPresent() && pRecord->type == GL_TEXTURE_2D && pRecord->texture == texture)
            *pRecord = Attachment();
}

GLenum GLFrameBufferObject::GetBoundTarget() const
{
    if (!m_pContext)
        return 0;
    // Without separate draw and read targets there is a single binding to look at.
    if (!m_bFramebufferBlit)
        return m_pContext->GetFramebuffer(GL_FRAMEBUFFER) == this ? GL_FRAMEBUFFER : 0;
    // Draw is looked at first, so a framebuffer bound on both targets reports GL_DRAW_FRAMEBUFFER.
    if (m_pContext->GetFramebuffer(GL_DRAW_FRAMEBUFFER) == this)
        return GL_DRAW_FRAMEBUFFER;
    if (m_pContext->GetFramebuffer(GL_READ_FRAMEBUFFER) == this)
        return GL_READ_FRAMEBUFFER;
    return 0;
}

GLFrameBufferObject::Image GLFrameBufferObject::ImageOf(const Attachment& attachment)
{
    // However a point was detached, it yields the same all-zero image, so two empty points compare
    // equal.
    if (!attachment.IsPresent())
        return Image();
    if (attachment.type == GL_TEXTURE_2D)
        return {GL_TEXTURE_2D, attachment.texture, attachment.nTextureWidth, attachment.nTextureHeight,
                attachment.nTextureFormat, 0};
    // Read from the wrapper on each call: a render buffer created again with 4 samples instead of
    // 0 gives a different configuration, and GL is asked again.
    const GLRenderBufferImage& buffer = *attachment.pRenderBuffer;
    return {GL_RENDERBUFFER, buffer.m_nId, buffer.GetWidth(), buffer.GetHeight(),
            static_cast<GLint>(buffer.GetFormat()), buffer.GetSamples()};
}

GLFrameBufferObject::Configuration GLFrameBufferObject::CurrentConfiguration() const
{
    return {ImageOf(m_color), ImageOf(m_depth)};
}

// Asked with logging off too, once a configuration: a render target that is not complete draws nothing,
// and its caller would write out a frame that was never drawn.
bool GLFrameBufferObject::CheckCompleatness()
{
    LogScope scope("GLFrameBufferObject::CheckCompleatness");
    const GLenum target = GetBoundTarget();
    if (target == 0)
    {
        LOG_MESSAGE(scope, LOG_ERROR, "Target FBO is NULL");
        return false;
    }
    const Configuration configuration = CurrentConfiguration();
    if (!g_bDynamicLog && m_bCompleteKnown && configuration == m_complete)
        return true;
    const bool bComplete = glCheckFramebufferStatusEXT(target) == GL_FRAMEBUFFER_COMPLETE;
    if (!bComplete)
        LOG_MESSAGE(scope, LOG_ERROR, "FrameBuffer is not complete");
    // A failed check is not remembered, so the next call asks GL again. The configuration stored
    // below counts only while this flag is set.
    m_bCompleteKnown = bComplete && configuration.IsKnown();
    m_complete = configuration;
    return bComplete;
}

bool GLFrameBufferObject::DeleteGLObject()
{
    // A creation that made no name has still been listed by its holder.
    if (m_nId == 0)
    {
        if (m_pContext)
            m_pContext->RemoveFramebuffer(this);
        m_pContext = nullptr;
        return true;
    }
    // Teardown may run with another context current, one that may lack the extension.
    if (!wglGetProcAddress("glDeleteFramebuffersEXT"))
        return false;
    // The holder is given the wrapper while m_nId is still set; the name and the holder pointer
    // are cleared only afterwards.
    m_pContext->DeleteFramebuffer(*this);
    m_nId = 0;
    m_pContext = nullptr;
    return true;
}

bool GLRenderBufferImage::Create(GLContextHolder* pHolder, GLenum format, GLint width, GLint height, GLint nSamples)
{
    // BeginCreation has to be evaluated first, as it copies the holder's extension flags,
    // m_bFramebufferMultisample among them.
    if (!BeginCreation(pHolder) || (nSamples != 0 && !m_bFramebufferMultisample))
    {
        m_bCreated = true;
        return false;
    }
    glGenRenderbuffersEXT(1, &m_nId);
    glBindRenderbufferEXT(GL_RENDERBUFFER, m_nId);
    const bool bAllocated = CheckedAllocation([&] {
        if (nSamples == 0)
            glRenderbufferStorageEXT(GL_RENDERBUFFER, format, width, height);
        else
            glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER, nSamples, format, width, height);
    });
    m_nFormat = format;
    m_nWidth = width;
    m_nHeight = height;
    m_nSamples = nSamples;
    m_bCreated = true;
    // CheckedAllocation has already consumed the allocation's own GL errors, so CheckErrors cannot
    // see them and both results are needed.
    const bool bChecked = CheckErrors();
    return bAllocated && bChecked;
}

long long GLRenderBufferImage::GetSizeKB() const
{
    // For example, GL_RGBA with 8 samples at 8192 x 8192 is 2147483648 bytes, one more than a
    // signed 32-bit integer holds, and gives 2097152 KB.
    const long long nBytesPerPixel = m_nFormat == GL_RGBA ? 4 : (m_nFormat == GL_DEPTH_COMPONENT ? 3 : 1);
    // In 64 bits: a large multisampled buffer overflows 32 bits before the division.
    return nBytesPerPixel * m_nSamples * m_nHeight * m_nWidth / 1024;
}

bool GLRenderBufferImage::DeleteGLObject()
{
    if (m_nId != 0)
    {
        m_pContext->DeleteRenderbuffer(m_nId);
        m_nId = 0;
        m_pContext = nullptr;
    }
    return true;
}
