// SimContext: framebuffer and render-buffer objects of EXT_framebuffer_object, their completeness,
// and blits of EXT_framebuffer_blit and EXT_framebuffer_multisample.
#include "testing/simgl/SimContext.h"
#include "testing/simgl/SimDriver.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Keeps framebuffer objects as maps from attachment point to the name of a texture or render
// buffer, and turns those names into pixel images when they are needed. The attach commands store
// the name after checking it, AttachmentImage resolves it later, and FramebufferStatus judges
// completeness from the images found at that moment. BlitFramebuffer relies on this chain: both
// framebuffers must be complete before it picks colour and depth images and copies them with
// CopyScaled. Objects live in the share group, whereas the draw, read and render-buffer bindings
// belong to the context; name zero as a framebuffer means the window's own images.
bool IsRenderbufferFormat(GLenum internalFormat)
{
    const GLenum base = PixelImage::BaseFormat(internalFormat);
    return base == GL_RGB || base == GL_RGBA || base == GL_DEPTH_COMPONENT || base == GL_DEPTH_STENCIL_EXT ||
           base == GL_STENCIL_INDEX;
}

// Relies on GL numbering the six cube faces consecutively, from positive X to negative Z.
bool IsCubeFace(GLenum target)
{
    return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB;
}

// The source coordinate that the i-th destination pixel of a blit samples (nearest filtering).
GLint SourceCoordinate(GLint nSrc0, GLint nSrc1, GLint nDestinationSize, GLint i)
{
    // Maps the centre of the destination pixel into the source range. Shrinking 0..4 to 2 pixels
    // gives 1.0 and 3.0, so columns 1 and 3 are sampled; a reversed range 4..0 over 4 pixels
    // starts at 3.5, so column 3 comes first.
    const double dPosition = nSrc0 + (i + 0.5) * (nSrc1 - nSrc0) / static_cast<double>(nDestinationSize);
    // Rounding down matters below zero: -0.5 becomes -1, which CopyScaled rejects, whereas a plain
    // cast would give 0 and sample the edge pixel.
    return static_cast<GLint>(std::floor(dPosition));
}

// Builds the whole destination rectangle in memory and writes it in one step. Colour and depth
// images take the same path, with four floats per pixel in both cases.
void CopyScaled(const PixelImage& source, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, PixelImage* pTarget,
                GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1)
{
    // The source is copied out in full before anything is written, so source and target may be the
    // same image, even with overlapping rectangles.
    std::vector<GLfloat> sourcePixels(static_cast<size_t>(source.Width()) * static_cast<size_t>(source.Height()) * 4);
    source.Read(0, 0, source.Width(), source.Height(), sourcePixels.data());
    const GLint nWidth = std::abs(dstX1 - dstX0), nHeight = std::abs(dstY1 - dstY0);
    const GLint nLeft = std::min(dstX0, dstX1), nBottom = std::min(dstY0, dstY1);
    // Destination pixels whose source position lies outside the image keep these zeros and are
    // written with the rest. An empty rectangle makes the loops run zero times, so
    // SourceCoordinate never divides by zero.
    std::vector<GLfloat> region(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4, 0.0f);
    for (GLint j = 0; j < nHeight; ++j)
        for (GLint i = 0; i < nWidth; ++i)
        {
            // Mirrored rectangles pair the first pixel of one with the first pixel of the other.
            const GLint nDx = dstX0 < dstX1 ? i : nWidth - 1 - i;
            // With dstX0 = 4 and dstX1 = 0 the width is 4 and the left edge 0, so i = 0 lands in
            // column 3 and i = 3 in column 0. Rows work the same way. Mirroring on the source side
            // needs no case here, because SourceCoordinate walks backwards when its range is
            // reversed; reversing both sides cancels out.
            const GLint nDy = dstY0 < dstY1 ? j : nHeight - 1 - j;
            const GLint nSx = SourceCoordinate(srcX0, srcX1, nWidth, i);
            const GLint nSy = SourceCoordinate(srcY0, srcY1, nHeight, j);
            if (nSx < 0 || nSy < 0 || nSx >= source.Width() || nSy >= source.Height())
                continue;
            const GLfloat* pFrom = &sourcePixels[(static_cast<size_t>(nSy) * source.Width() + nSx) * 4];
            std::copy(pFrom, pFrom + 4, &region[(static_cast<size_t>(nDy) * nWidth + nDx) * 4]);
        }
    // The region is already in ascending order, so it goes to the lower-left corner whichever way
    // round the destination corners were given.
    pTarget->Write(nLeft, nBottom, nWidth, nHeight, region.data());
}
} // namespace

// Raises the error itself, so callers just return when it yields false. The separate draw and read
// targets exist only with the blit extension.
bool SimContext::CheckFramebufferTarget(GLenum target)
{
    const bool bValid =
        target == GL_FRAMEBUFFER_EXT || ((target == GL_DRAW_FRAMEBUFFER_EXT || target == GL_READ_FRAMEBUFFER_EXT) &&
                                         HasExtension("GL_EXT_framebuffer_blit"));
    if (!bValid)
        Raise(GL_INVALID_ENUM);
    return bValid;
}

// Does not validate: anything but the read target gives the draw binding, including
// GL_FRAMEBUFFER_EXT. Callers must have passed the target through CheckFramebufferTarget.
GLuint* SimContext::FramebufferBinding(GLenum target)
{
    return target == GL_READ_FRAMEBUFFER_EXT ? &m_readFramebuffer : &m_drawFramebuffer;
}

// Null when the window's framebuffer is bound, since it has no attachment map. The commands that
// change or query attachments report that as GL_INVALID_OPERATION.
FramebufferObject* SimContext::BoundFramebuffer(GLenum target)
{
    const GLuint nName = *FramebufferBinding(target);
    return nName ? m_pGroup->Framebuffers().Find(nName) : nullptr;
}

void SimContext::GenFramebuffers(GLsizei n, GLuint* pNames)
{
    if (n < 0)
        Raise(GL_INVALID_VALUE);
    else
        for (GLsizei i = 0; i < n; ++i)
            pNames[i] = m_pGroup->Framebuffers().Reserve(m_pConfig->ReusesNames());
}

void SimContext::DeleteFramebuffers(GLsizei n, const GLuint* pNames)
{
    if (n < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    for (GLsizei i = 0; i < n; ++i)
    {
        // Zero and unknown names are ignored without an error.
        if (!pNames[i] || !m_pGroup->Framebuffers().IsName(pNames[i]))
            continue;
        // Deleting a bound framebuffer binds the window's framebuffer in its place.
        if (m_drawFramebuffer == pNames[i])
            m_drawFramebuffer = 0;
        if (m_readFramebuffer == pNames[i])
            m_readFramebuffer = 0;
        m_pGroup->Framebuffers().Remove(pNames[i]);
    }
}

void SimContext::BindFramebuffer(GLenum target, GLuint nName)
{
    if (!CheckFramebufferTarget(target))
        return;
    if (nName)
        m_pGroup->Framebuffers().Create(nName);
    // The two tests overlap on purpose: GL_FRAMEBUFFER_EXT passes both and sets both bindings,
    // while the draw and read targets each pass one.
    if (target != GL_READ_FRAMEBUFFER_EXT)
        m_drawFramebuffer = nName;
    if (target != GL_DRAW_FRAMEBUFFER_EXT)
        m_readFramebuffer = nName;
}

GLboolean SimContext::IsFramebuffer(GLuint nName)
{
    return nName && m_pGroup->Framebuffers().Find(nName) ? GL_TRUE : GL_FALSE;
}

// The number of colour points follows the configured limit: with a limit of 4, attachments 0 to 3
// are accepted and 4 is not.
bool SimContext::IsAttachmentPoint(GLenum attachment) const
{
    const GLenum nColors = static_cast<GLenum>(m_pConfig->Limit(GL_MAX_COLOR_ATTACHMENTS_EXT));
    return (attachment >= GL_COLOR_ATTACHMENT0_EXT && attachment < GL_COLOR_ATTACHMENT0_EXT + nColors) ||
           attachment == GL_DEPTH_ATTACHMENT_EXT || attachment == GL_STENCIL_ATTACHMENT_EXT;
}

void SimContext::FramebufferTexture2D(GLenum target, GLenum attachment, GLenum texTarget, GLuint nTexture, GLint nLevel)
{
    if (!CheckFramebufferTarget(target))
        return;
    if (!IsAttachmentPoint(attachment))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    FramebufferObject* pFramebuffer = BoundFramebuffer(target);
    if (!pFramebuffer)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // Texture zero detaches whatever is there. This comes before the checks below, so texTarget
    // and nLevel are ignored when detaching.
    if (!nTexture)
    {
        pFramebuffer->attachments.erase(attachment);
        return;
    }
    if (texTarget != GL_TEXTURE_2D && texTarget != GL_TEXTURE_RECTANGLE_ARB && !IsCubeFace(texTarget))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    const TextureObject* pTexture = m_pGroup->Textures().Find(nTexture);
    // A face is attached singly, but its texture object was bound as a cube map, so that is the
    // target to compare with.
    const GLenum expected = IsCubeFace(texTarget) ? GL_TEXTURE_CUBE_MAP_ARB : texTarget;
    if (!pTexture || pTexture->target != expected)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // Rectangle textures have no mipmaps, hence level 0 alone. Whether the level holds an image is
    // not checked here; FramebufferStatus finds that out.
    if (nLevel < 0 || (texTarget == GL_TEXTURE_RECTANGLE_ARB && nLevel != 0))
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    // Stores the name and level, not a pointer to the image, so a level respecified later is
    // picked up at the next lookup. An earlier attachment at this point is replaced.
    pFramebuffer->attachments[attachment] = FramebufferObject::Attachment{GL_TEXTURE, nTexture, texTarget, nLevel};
}

void SimContext::FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rbTarget, GLuint nRenderbuffer)
{
    if (!CheckFramebufferTarget(target))
        return;
    if (!IsAttachmentPoint(attachment) || rbTarget != GL_RENDERBUFFER_EXT)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    FramebufferObject* pFramebuffer = BoundFramebuffer(target);
    // Name zero means detach and skips the lookup; any other name must already have an object.
    if (!pFramebuffer || (nRenderbuffer && !m_pGroup->Renderbuffers().Find(nRenderbuffer)))
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    if (nRenderbuffer)
        pFramebuffer->attachments[attachment] = FramebufferObject::Attachment{GL_RENDERBUFFER_EXT, nRenderbuffer, 0, 0};
    else
        pFramebuffer->attachments.erase(attachment);
}

// Resolves a stored attachment to its image, or null when the object or the level does not exist.
// The image still belongs to the share group's object, so the pointer is for immediate use and
// must not be kept across deletion.
PixelImage* SimContext::AttachmentImage(const FramebufferObject::Attachment& attachment)
{
    if (attachment.type == GL_RENDERBUFFER_EXT)
        return m_pGroup->Renderbuffers().Find(attachment.nName);
    TextureObject* pTexture = m_pGroup->Textures().Find(attachment.nName);
    if (!pTexture)
        return nullptr;
    // The level alone selects the image; texTarget plays no part in the lookup.
    const auto itLevel = pTexture->levels.find(attachment.nLevel);
    return itLevel == pTexture->levels.end() ? nullptr : &itLevel->second;
}

// Returns the first problem in a fixed order: a missing or unsuitable image ends the loop at once,
// whereas mismatches between images are collected and reported afterwards. Two colour images that
// differ in both size and format therefore give the dimensions error.
GLenum SimContext::FramebufferStatus(GLuint nFramebuffer)
{
    if (!nFramebuffer)
        return GL_FRAMEBUFFER_COMPLETE_EXT;
    const FramebufferObject* pFramebuffer = m_pGroup->Framebuffers().Find(nFramebuffer);
    if (!pFramebuffer || pFramebuffer->attachments.empty())
        return GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT;

    // The first image serves as the reference for size and sample count. Comparing the others with
    // it is enough to show that all of them agree.
    const PixelImage* pFirst = nullptr;
    GLenum colorFormat = 0;
    bool bSameSize = true, bSameFormat = true, bSameSamples = true;
    for (const auto& entry : pFramebuffer->attachments)
    {
        const PixelImage* pImage = AttachmentImage(entry.second);
        if (!pImage || pImage->IsEmpty())
            return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT;
        const GLenum format = pImage->InternalFormat();
        const bool bColorPoint = entry.first >= GL_COLOR_ATTACHMENT0_EXT && entry.first <= GL_COLOR_ATTACHMENT15_EXT;
        // The attachment point decides which kind of format is acceptable, so a colour image on
        // the depth point makes the framebuffer incomplete.
        const bool bFits = bColorPoint                              ? PixelImage::IsColorFormat(format)
                           : entry.first == GL_DEPTH_ATTACHMENT_EXT ? PixelImage::IsDepthFormat(format)
                                                                    : PixelImage::IsStencilFormat(format);
        if (!bFits)
            return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT;
        if (pFirst)
        {
            bSameSize = bSameSize && pImage->Width() == pFirst->Width() && pImage->Height() == pFirst->Height();
            bSameSamples = bSameSamples && pImage->Samples() == pFirst->Samples();
        }
        else
        {
            pFirst = pImage;
        }
        if (bColorPoint)
        {
            // Zero means no colour image has been seen yet. Only colour points take part, so a
            // depth image does not count as a format mismatch. Once false, the flag stays false,
            // although colorFormat moves on to the latest image.
            bSameFormat = bSameFormat && (colorFormat == 0 || colorFormat == format);
            colorFormat = format;
        }
    }
    if (!bSameSize)
        return GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT;
    if (!bSameFormat)
        return GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT;
    // A selected buffer must have an attachment unless it is GL_NONE. A framebuffer with just a
    // depth image is therefore complete only after both its draw and read buffers are set to
    // GL_NONE.
    const auto hasBuffer = [&](GLenum buffer) { return buffer == GL_NONE || pFramebuffer->attachments.count(buffer); };
    if (!hasBuffer(pFramebuffer->drawBuffer))
        return GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT;
    if (!hasBuffer(pFramebuffer->readBuffer))
        return GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT;
    if (!bSameSamples)
        return GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT;
    return GL_FRAMEBUFFER_COMPLETE_EXT;
}

// Zero is the answer for a bad target, next to the error that CheckFramebufferTarget has raised;
// it is not one of the status codes.
GLenum SimContext::CheckFramebufferStatus(GLenum target)
{
    return CheckFramebufferTarget(target) ? FramebufferStatus(*FramebufferBinding(target)) : 0;
}

PixelImage* SimContext::BufferImage(GLuint nFramebuffer, GLenum buffer)
{
    // Tested before the framebuffer name, so GL_NONE gives no image for the window as well.
    if (buffer == GL_NONE)
        return nullptr;
    // The window has a single colour image, so front and back selections both lead to it.
    if (!nFramebuffer)
        return &m_defaultColor;
    const FramebufferObject* pFramebuffer = m_pGroup->Framebuffers().Find(nFramebuffer);
    if (!pFramebuffer)
        return nullptr;
    const auto it = pFramebuffer->attachments.find(buffer);
    return it == pFramebuffer->attachments.end() ? nullptr : AttachmentImage(it->second);
}

// May return null for a framebuffer object without a depth attachment; the window's depth image is
// always there.
PixelImage* SimContext::DepthImage(GLuint nFramebuffer)
{
    if (!nFramebuffer)
        return &m_defaultDepth;
    return BufferImage(nFramebuffer, GL_DEPTH_ATTACHMENT_EXT);
}

void SimContext::DetachFromBound(GLenum type, GLuint nName)
{
    // Only the framebuffers bound in this context let go of a deleted image, as in GL.
    for (GLuint nFramebuffer : {m_drawFramebuffer, m_readFramebuffer})
    {
        FramebufferObject* pFramebuffer = nFramebuffer ? m_pGroup->Framebuffers().Find(nFramebuffer) : nullptr;
        if (!pFramebuffer)
            continue;
        // One image can be attached at several points, so the whole map is walked. The iterator
        // returned by erase already points to the next entry, so std::next is used just for
        // entries that stay. If one framebuffer is bound for both drawing and reading, the second
        // pass finds nothing left to remove.
        for (auto it = pFramebuffer->attachments.begin(); it != pFramebuffer->attachments.end();)
            it = it->second.type == type && it->second.nName == nName ? pFramebuffer->attachments.erase(it)
                                                                      : std::next(it);
    }
}

void SimContext::GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname, GLint* pValue)
{
    if (!CheckFramebufferTarget(target))
        return;
    if (!IsAttachmentPoint(attachment))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    const FramebufferObject* pFramebuffer = BoundFramebuffer(target);
    if (!pFramebuffer)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    const auto it = pFramebuffer->attachments.find(attachment);
    // An empty attachment point is not an error for the type and name queries, which answer
    // GL_NONE and 0.
    const bool bAttached = it != pFramebuffer->attachments.end();
    switch (pname)
    {
    case GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT:
        *pValue = bAttached ? static_cast<GLint>(it->second.type) : GL_NONE;
        return;
    case GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT:
        *pValue = bAttached ? static_cast<GLint>(it->second.nName) : 0;
        return;
    case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT:
    case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT:
        // Level and face have a meaning for textures alone. The face query gives the face's enum
        // for a cube map and 0 for other textures.
        if (bAttached && it->second.type == GL_TEXTURE)
        {
            *pValue = pname == GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT ? it->second.nLevel
                      : IsCubeFace(it->second.texTarget)                   ? static_cast<GLint>(it->second.texTarget)
                                                                           : 0;
            return;
        }
        break;
    }
    // Reached by an unknown pname, and by a level or face query when the point is empty or holds a
    // render buffer. The caller's value is left unwritten.
    Raise(GL_INVALID_ENUM);
}

void SimContext::GenRenderbuffers(GLsizei n, GLuint* pNames)
{
    if (n < 0)
        Raise(GL_INVALID_VALUE);
    else
        for (GLsizei i = 0; i < n; ++i)
            pNames[i] = m_pGroup->Renderbuffers().Reserve(m_pConfig->ReusesNames());
}

void SimContext::DeleteRenderbuffers(GLsizei n, const GLuint* pNames)
{
    if (n < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    for (GLsizei i = 0; i < n; ++i)
    {
        if (!pNames[i] || !m_pGroup->Renderbuffers().IsName(pNames[i]))
            continue;
        if (m_renderbuffer == pNames[i])
            m_renderbuffer = 0;
        // Detaching comes before removal, so the framebuffers bound here do not keep an entry for
        // a name that no longer exists.
        DetachFromBound(GL_RENDERBUFFER_EXT, pNames[i]);
        m_pGroup->Renderbuffers().Remove(pNames[i]);
    }
}

void SimContext::BindRenderbuffer(GLenum target, GLuint nName)
{
    if (target != GL_RENDERBUFFER_EXT)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    // Create runs first, so the storage and query commands can find an object behind the binding.
    // Zero leaves no render buffer bound, and those commands then raise GL_INVALID_OPERATION.
    if (nName)
        m_pGroup->Renderbuffers().Create(nName);
    m_renderbuffer = nName;
}

GLboolean SimContext::IsRenderbuffer(GLuint nName)
{
    return nName && m_pGroup->Renderbuffers().Find(nName) ? GL_TRUE : GL_FALSE;
}

void SimContext::RenderbufferStorage(GLenum target, GLsizei nSamples, GLenum internalFormat, GLsizei w, GLsizei h)
{
    if (target != GL_RENDERBUFFER_EXT || !IsRenderbufferFormat(internalFormat))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    const GLint nMaxSize = m_pConfig->Limit(GL_MAX_RENDERBUFFER_SIZE_EXT);
    // The limits are inclusive, and a width, height or sample count of zero is accepted.
    if (w < 0 || h < 0 || w > nMaxSize || h > nMaxSize || nSamples < 0 ||
        nSamples > m_pConfig->Limit(GL_MAX_SAMPLES_EXT))
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    PixelImage* pImage = m_renderbuffer ? m_pGroup->Renderbuffers().Find(m_renderbuffer) : nullptr;
    if (!pImage)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // Checked last, so a call with bad arguments raises its own error instead. A failure leaves
    // the previous storage as it was.
    if (m_pConfig->TakeAllocationFailure())
    {
        Raise(GL_OUT_OF_MEMORY);
        return;
    }
    pImage->Allocate(internalFormat, w, h, nSamples);
}

void SimContext::GetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* pValue)
{
    if (target != GL_RENDERBUFFER_EXT)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    const PixelImage* pImage = m_renderbuffer ? m_pGroup->Renderbuffers().Find(m_renderbuffer) : nullptr;
    if (!pImage)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    switch (pname)
    {
    case GL_RENDERBUFFER_WIDTH_EXT:
        *pValue = pImage->Width();
        break;
    case GL_RENDERBUFFER_HEIGHT_EXT:
        *pValue = pImage->Height();
        break;
    case GL_RENDERBUFFER_INTERNAL_FORMAT_EXT:
        *pValue = static_cast<GLint>(pImage->InternalFormat());
        break;
    case GL_RENDERBUFFER_SAMPLES_EXT:
        *pValue = pImage->Samples();
        break;
    default:
        Raise(GL_INVALID_ENUM);
    }
}

// Checks run from the plain arguments to the state of the framebuffers, and nothing is written
// until all have passed. The filter is validated only; CopyScaled takes the nearest pixel for
// either value.
void SimContext::BlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                                 GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    if (mask & ~(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    if (filter != GL_NEAREST && filter != GL_LINEAR)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    // Depth and stencil values cannot be blended between neighbours, so GL allows linear filtering
    // for colour alone.
    if (filter == GL_LINEAR && (mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)))
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // Both sides must be complete before images are looked up. The window's framebuffer, name
    // zero, counts as complete.
    if (FramebufferStatus(m_readFramebuffer) != GL_FRAMEBUFFER_COMPLETE_EXT ||
        FramebufferStatus(m_drawFramebuffer) != GL_FRAMEBUFFER_COMPLETE_EXT)
    {
        Raise(GL_INVALID_FRAMEBUFFER_OPERATION_EXT);
        return;
    }
    const PixelImage* pReadColor = BufferImage(m_readFramebuffer, SelectedBuffer(false));
    PixelImage* pDrawColor = BufferImage(m_drawFramebuffer, SelectedBuffer(true));
    const PixelImage* pReadDepth = DepthImage(m_readFramebuffer);
    PixelImage* pDrawDepth = DepthImage(m_drawFramebuffer);
    // A multisampled source is resolved only into a single-sampled target of the same size.
    const GLsizei nReadSamples = pReadColor ? pReadColor->Samples() : pReadDepth ? pReadDepth->Samples() : 0;
    // Colour decides the sample count, and depth stands in when there is no colour image. Either
    // image will do, because completeness has already required equal sample counts within a
    // framebuffer object.
    const GLsizei nDrawSamples = pDrawColor ? pDrawColor->Samples() : pDrawDepth ? pDrawDepth->Samples() : 0;
    // Absolute sizes are compared, so a mirrored copy such as 0..64 to 64..0 still counts as the
    // same size.
    const bool bSameSize =
        std::abs(srcX1 - srcX0) == std::abs(dstX1 - dstX0) && std::abs(srcY1 - srcY0) == std::abs(dstY1 - dstY0);
    // Depth is copied only between equal internal formats; the test applies when depth is
    // requested and both sides have it.
    const bool bDepthMismatch = (mask & GL_DEPTH_BUFFER_BIT) && pReadDepth && pDrawDepth &&
                                pReadDepth->InternalFormat() != pDrawDepth->InternalFormat();
    // A source with 4 samples fails against a target with 4 samples, and also when 64 pixels would
    // be scaled to 32. A single-sampled source skips both tests and may be scaled freely.
    if ((nReadSamples > 0 && (nDrawSamples > 0 || !bSameSize)) || bDepthMismatch)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // A buffer that is missing on either side is skipped without an error, as GL does for a mask
    // bit that has no counterpart. Colour and depth are handled independently, so one may be
    // copied when the other is absent.
    if ((mask & GL_COLOR_BUFFER_BIT) && pReadColor && pDrawColor)
        CopyScaled(*pReadColor, srcX0, srcY0, srcX1, srcY1, pDrawColor, dstX0, dstY0, dstX1, dstY1);
    if ((mask & GL_DEPTH_BUFFER_BIT) && pReadDepth && pDrawDepth)
        CopyScaled(*pReadDepth, srcX0, srcY0, srcX1, srcY1, pDrawDepth, dstX0, dstY0, dstX1, dstY1);
}
