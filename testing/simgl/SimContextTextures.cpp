// SimContext: texture objects, their images and parameters, texture units.
#include "testing/simgl/SimContext.h"
#include "testing/simgl/SimDriver.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>

namespace
{
// Takes the value as GLint because TexParameter converts it once from its float argument before
// testing it here. The four mipmap filters pass here; TexParameter narrows the choice for
// rectangle textures itself.
bool IsMinFilter(GLint nValue)
{
    return nValue == GL_NEAREST || nValue == GL_LINEAR || nValue == GL_NEAREST_MIPMAP_NEAREST ||
           nValue == GL_LINEAR_MIPMAP_NEAREST || nValue == GL_NEAREST_MIPMAP_LINEAR ||
           nValue == GL_LINEAR_MIPMAP_LINEAR;
}

bool IsWrapMode(GLint nValue)
{
    return nValue == GL_CLAMP || nValue == GL_CLAMP_TO_EDGE || nValue == GL_REPEAT ||
           nValue == GL_CLAMP_TO_BORDER_ARB || nValue == GL_MIRRORED_REPEAT_ARB;
}

// A value below 0 becomes 0 and one above 1 becomes 1, so 1.5 is stored as 1.0. TexParameter uses
// it for priorities and border colours, which are therefore clamped when set, not when read.
GLfloat ClampUnit(GLfloat fValue)
{
    return std::min(std::max(fValue, 0.0f), 1.0f);
}
} // namespace

// The result is the slot of a target in both the per-unit bindings and m_defaultTextures, so the
// two arrays must keep the same order. Any other target, a single cube map face for instance,
// gives -1, and callers have to reject that before indexing.
int SimContext::TextureTargetIndex(GLenum target)
{
    switch (target)
    {
    case GL_TEXTURE_1D:
        return 0;
    case GL_TEXTURE_2D:
        return 1;
    case GL_TEXTURE_3D:
        return 2;
    case GL_TEXTURE_CUBE_MAP_ARB:
        return 3;
    case GL_TEXTURE_RECTANGLE_ARB:
        return 4;
    }
    return -1;
}

// Turns the name of a binding query into the target it asks about. GL_TEXTURE_BINDING_2D has no
// case of its own and takes the final return, as does any unrelated value, so callers must pass
// nothing but binding names.
GLenum SimContext::BoundTarget(GLenum bindingName)
{
    switch (bindingName)
    {
    case GL_TEXTURE_BINDING_1D:
        return GL_TEXTURE_1D;
    case GL_TEXTURE_BINDING_3D:
        return GL_TEXTURE_3D;
    case GL_TEXTURE_BINDING_CUBE_MAP_ARB:
        return GL_TEXTURE_CUBE_MAP_ARB;
    case GL_TEXTURE_BINDING_RECTANGLE_ARB:
        return GL_TEXTURE_RECTANGLE_ARB;
    }
    return GL_TEXTURE_2D;
}

// Resolves a target on the active unit to a texture object and never returns null. The target must
// already have been validated: an index of -1 would read outside the bindings.
TextureObject* SimContext::BoundTexture(GLenum target)
{
    const int nTarget = TextureTargetIndex(target);
    const GLuint nName = m_state.textureBindings[m_state.nActiveUnit][nTarget];
    TextureObject* pTexture = nName ? m_pGroup->Textures().Find(nName) : nullptr;
    // A texture deleted by a sharing context leaves this context with the default texture.
    return pTexture ? pTexture : &m_defaultTextures[nTarget];
}

void SimContext::GenTextures(GLsizei n, GLuint* pNames)
{
    // A negative count is an error that writes nothing, while zero is valid and leaves pNames
    // alone. Names are only reserved here; their objects are made by BindTexture, since the target
    // is not known until then.
    if (n < 0)
        Raise(GL_INVALID_VALUE);
    else
        for (GLsizei i = 0; i < n; ++i)
            pNames[i] = m_pGroup->Textures().Reserve(m_pConfig->ReusesNames());
}

// Works on names alone and leaves the share group untouched; DeleteTextures removes the object
// afterwards.
void SimContext::ForgetTexture(GLuint nName)
{
    // Deleting a texture unbinds it from every unit of this context and detaches it from the
    // framebuffers bound here; other contexts keep what they hold, as GL has it.
    for (auto& unit : m_state.textureBindings)
        for (GLuint& nBound : unit)
            if (nBound == nName)
                nBound = 0;
    DetachFromBound(GL_TEXTURE, nName);
}

void SimContext::DeleteTextures(GLsizei n, const GLuint* pNames)
{
    if (n < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    // Zero and unknown names are skipped without an error, so one bad entry does not stop the
    // rest. Bindings and attachments in this context are dropped before the object is removed, so
    // none of them still carries the name once it is gone.
    for (GLsizei i = 0; i < n; ++i)
        if (pNames[i] && m_pGroup->Textures().IsName(pNames[i]))
        {
            ForgetTexture(pNames[i]);
            m_pGroup->Textures().Remove(pNames[i]);
        }
}

// The first bind of a name creates its object and fixes its target for good. Binding a name first
// used with GL_TEXTURE_2D to GL_TEXTURE_3D therefore raises GL_INVALID_OPERATION and keeps the old
// binding.
void SimContext::BindTexture(GLenum target, GLuint nName)
{
    const int nTarget = TextureTargetIndex(target);
    if (nTarget < 0)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    // Name 0 skips the lookup and stores 0 in the slot, which BoundTexture reads as the default
    // texture of that target.
    if (nName)
    {
        const TextureObject* pExisting = m_pGroup->Textures().Find(nName);
        if (pExisting && pExisting->target != target)
        {
            Raise(GL_INVALID_OPERATION);
            return;
        }
        // A name that never came from GenTextures is accepted here too: the lack of an object is
        // the sole condition for creating one.
        if (!pExisting)
            m_pGroup->Textures().Create(nName)->SetTarget(target);
    }
    m_state.textureBindings[m_state.nActiveUnit][nTarget] = nName;
}

GLboolean SimContext::IsTexture(GLuint nName)
{
    // Asks for an object with Find, where DeleteTextures asks IsName, so the answer depends on an
    // object existing and not merely on the name being known.
    return nName && m_pGroup->Textures().Find(nName) ? GL_TRUE : GL_FALSE;
}

// Shared gate of the image calls. On false the GL error has already been raised, so callers just
// return; on true the target is 2D or rectangle and is fit for BoundTexture.
bool SimContext::CheckImageTarget(GLenum target, GLint nLevel)
{
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_RECTANGLE_ARB)
    {
        Raise(GL_INVALID_ENUM);
        return false;
    }
    // The highest level is the whole part of the base-2 logarithm of the size limit: 4096 allows
    // levels 0 to 12, and 3000 gives 11.55, so 11. Raising the limit to at least 1 keeps the
    // logarithm defined and still allows level 0.
    const GLint nMaxLevel =
        static_cast<GLint>(std::log2(static_cast<double>(std::max(m_pConfig->Limit(GL_MAX_TEXTURE_SIZE), 1))));
    // Rectangle textures have no mipmaps, so level 0 is the only one they accept.
    if (nLevel < 0 || nLevel > nMaxLevel || (target == GL_TEXTURE_RECTANGLE_ARB && nLevel != 0))
    {
        Raise(GL_INVALID_VALUE);
        return false;
    }
    return true;
}

// Every check comes before the level is touched, so a call that raises an error leaves the
// previous image intact. The order of the checks also decides which error is reported when several
// things are wrong.
void SimContext::TexImage2D(GLenum target, GLint nLevel, GLint internalFormat, GLsizei w, GLsizei h, GLint nBorder,
                            GLenum format, GLenum type, const void* pPixels)
{
    if (!CheckImageTarget(target, nLevel))
        return;
    const GLenum internal = static_cast<GLenum>(internalFormat);
    // The border adds a texel on both sides: with a limit of 2048 and a border of 1, sizes up to
    // 2050 pass. A border other than 0 or 1 is refused in the condition below, whatever this sum
    // gives.
    const GLsizei nMax = m_pConfig->Limit(GL_MAX_TEXTURE_SIZE) + 2 * nBorder;
    // A base format of zero marks an internal format that PixelImage does not know. Stencil is
    // known but cannot be a texture image here, so it gets the same error.
    if (!PixelImage::BaseFormat(internal) || PixelImage::BaseFormat(internal) == GL_STENCIL_INDEX || w < 0 || h < 0 ||
        w > nMax || h > nMax || (nBorder != 0 && nBorder != 1))
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    const GLenum formatError = PixelTransfer::Check(format, type);
    if (formatError != GL_NO_ERROR)
    {
        Raise(formatError);
        return;
    }
    // Depth data can only fill a depth image and colour data only a colour image; a mismatch in
    // either direction is refused.
    if (PixelTransfer::IsDepthFormat(format) != PixelImage::IsDepthFormat(internal))
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // bError tells a failed address lookup from a null source. The first ends the call, while the
    // second is legal and goes on to allocate an image without filling it.
    bool bError = false;
    const unsigned char* pSource = PixelBufferAddress(GL_PIXEL_UNPACK_BUFFER_ARB, pPixels,
                                                      PixelTransfer::Span(m_unpack, format, type, w, h), &bError);
    if (bError)
        return;
    // Asked last, so a simulated failure is used up only by a call that would otherwise have
    // succeeded. Coming before the allocation, it also leaves the old level as it was.
    if (m_pConfig->TakeAllocationFailure())
    {
        Raise(GL_OUT_OF_MEMORY);
        return;
    }
    // Indexing the map creates the level when it is missing, which is why this waits until nothing
    // can be refused any more.
    PixelImage& image = BoundTexture(target)->levels[nLevel];
    image.Allocate(internal, w, h, 0);
    if (!pSource || w == 0 || h == 0)
        return;
    // Pixels travel through an intermediate array of four floats each, so a 64 by 32 image needs
    // 8192 floats. Unpack deals with the client layout and Write with the internal format, and
    // neither has to know the other.
    std::vector<GLfloat> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    PixelTransfer::Unpack(m_unpack, format, type, w, h, pSource, rgba.data());
    image.Write(0, 0, w, h, rgba.data());
}

// Replaces part of an existing image and keeps its size and internal format. A level that
// TexImage2D has not defined is an error, not a reason to create one.
void SimContext::TexSubImage2D(GLenum target, GLint nLevel, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                               GLenum type, const void* pPixels)
{
    if (!CheckImageTarget(target, nLevel))
        return;
    TextureObject* pTexture = BoundTexture(target);
    // find is used instead of indexing, so a refused call does not leave an empty level behind.
    const auto itLevel = pTexture->levels.find(nLevel);
    if (itLevel == pTexture->levels.end() || itLevel->second.IsEmpty())
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    PixelImage& image = itLevel->second;
    // The region may touch the far edge but not cross it: in an image 64 wide, x = 48 with w = 16
    // ends at 64 and passes, and x = 49 fails.
    if (w < 0 || h < 0 || x < 0 || y < 0 || x + w > image.Width() || y + h > image.Height())
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    const GLenum formatError = PixelTransfer::Check(format, type);
    if (formatError != GL_NO_ERROR)
    {
        Raise(formatError);
        return;
    }
    if (PixelTransfer::IsDepthFormat(format) != PixelImage::IsDepthFormat(image.InternalFormat()))
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    bool bError = false;
    const unsigned char* pSource = PixelBufferAddress(GL_PIXEL_UNPACK_BUFFER_ARB, pPixels,
                                                      PixelTransfer::Span(m_unpack, format, type, w, h), &bError);
    // Unlike in TexImage2D there is no storage to set up, so a null source of whatever cause
    // simply ends the call, and bError needs no test of its own.
    if (!pSource || w == 0 || h == 0)
        return;
    std::vector<GLfloat> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    PixelTransfer::Unpack(m_unpack, format, type, w, h, pSource, rgba.data());
    image.Write(x, y, w, h, rgba.data());
}

// Reads a whole level back through the same float array as the uploads, in reverse: Read fills it
// and Pack writes it out using the pack settings, not the unpack ones.
void SimContext::GetTexImage(GLenum target, GLint nLevel, GLenum format, GLenum type, void* pPixels)
{
    if (!CheckImageTarget(target, nLevel))
        return;
    const GLenum formatError = PixelTransfer::Check(format, type);
    if (formatError != GL_NO_ERROR)
    {
        Raise(formatError);
        return;
    }
    TextureObject* pTexture = BoundTexture(target);
    const auto itLevel = pTexture->levels.find(nLevel);
    // Reading a level without an image raises no error and leaves the caller's memory unchanged.
    if (itLevel == pTexture->levels.end() || itLevel->second.IsEmpty())
        return;
    const PixelImage& image = itLevel->second;
    if (PixelTransfer::IsDepthFormat(format) != PixelImage::IsDepthFormat(image.InternalFormat()))
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    const GLsizei w = image.Width(), h = image.Height();
    bool bError = false;
    unsigned char* pTarget =
        PixelBufferAddress(GL_PIXEL_PACK_BUFFER_ARB, pPixels, PixelTransfer::Span(m_pack, format, type, w, h), &bError);
    if (!pTarget)
        return;
    std::vector<GLfloat> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    image.Read(0, 0, w, h, rgba.data());
    PixelTransfer::Pack(m_pack, format, type, w, h, rgba.data(), false, pTarget);
}

// Common setter that takes all values as floats. bVector says whether pValues holds a full vector;
// without it only pValues[0] may be read.
void SimContext::TexParameter(GLenum target, GLenum pname, const GLfloat* pValues, bool bVector)
{
    if (TextureTargetIndex(target) < 0)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    TextureObject* pTexture = BoundTexture(target);
    const bool bRectangle = target == GL_TEXTURE_RECTANGLE_ARB;
    // Enum values such as GL_LINEAR (9729) are small enough for a float to hold exactly, so this
    // conversion gets them back unchanged. The LOD and priority cases read pValues[0] instead, to
    // keep the fraction.
    const GLint nValue = static_cast<GLint>(pValues[0]);
    switch (pname)
    {
    case GL_TEXTURE_MIN_FILTER:
        // Rectangle textures have a single level, so the mipmap filters are refused for them.
        if (!IsMinFilter(nValue) || (bRectangle && nValue != GL_NEAREST && nValue != GL_LINEAR))
            Raise(GL_INVALID_ENUM);
        else
            pTexture->minFilter = nValue;
        break;
    case GL_TEXTURE_MAG_FILTER:
        if (nValue != GL_NEAREST && nValue != GL_LINEAR)
            Raise(GL_INVALID_ENUM);
        else
            pTexture->magFilter = nValue;
        break;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
    case GL_TEXTURE_WRAP_R:
        // Rectangle textures cannot repeat or mirror; the clamping modes remain available to them.
        if (!IsWrapMode(nValue) || (bRectangle && (nValue == GL_REPEAT || nValue == GL_MIRRORED_REPEAT_ARB)))
            Raise(GL_INVALID_ENUM);
        else
            (pname == GL_TEXTURE_WRAP_S   ? pTexture->wrapS
             : pname == GL_TEXTURE_WRAP_T ? pTexture->wrapT
                                          : pTexture->wrapR) = nValue;
        break;
    case GL_TEXTURE_BASE_LEVEL:
    case GL_TEXTURE_MAX_LEVEL:
        if (nValue < 0)
            Raise(GL_INVALID_VALUE);
        else
            (pname == GL_TEXTURE_BASE_LEVEL ? pTexture->baseLevel : pTexture->maxLevel) = nValue;
        break;
    case GL_TEXTURE_MIN_LOD:
        pTexture->minLod = pValues[0];
        break;
    case GL_TEXTURE_MAX_LOD:
        pTexture->maxLod = pValues[0];
        break;
    case GL_TEXTURE_PRIORITY:
        pTexture->priority = ClampUnit(pValues[0]);
        break;
    case GL_GENERATE_MIPMAP_SGIS:
        pTexture->generateMipmap = nValue ? GL_TRUE : GL_FALSE;
        break;
    case GL_TEXTURE_BORDER_COLOR:
        // A colour needs four components. The scalar form supplies one, and the loop below would
        // read past it.
        if (!bVector)
        {
            Raise(GL_INVALID_ENUM);
            break;
        }
        for (int i = 0; i < 4; ++i)
            pTexture->borderColor[i] = ClampUnit(pValues[i]);
        break;
    default:
        Raise(GL_INVALID_ENUM);
    }
}

// Common getter behind the float and integer queries. pValues must have room for four floats, and
// *pnCount tells how many were set. The results count only when it returns true; otherwise the
// error has already been raised.
bool SimContext::TexParameterValues(GLenum target, GLenum pname, GLfloat* pValues, int* pnCount)
{
    if (TextureTargetIndex(target) < 0)
    {
        Raise(GL_INVALID_ENUM);
        return false;
    }
    const TextureObject* pTexture = BoundTexture(target);
    *pnCount = 1;
    switch (pname)
    {
    case GL_TEXTURE_MIN_FILTER:
        pValues[0] = static_cast<GLfloat>(pTexture->minFilter);
        break;
    case GL_TEXTURE_MAG_FILTER:
        pValues[0] = static_cast<GLfloat>(pTexture->magFilter);
        break;
    case GL_TEXTURE_WRAP_S:
        pValues[0] = static_cast<GLfloat>(pTexture->wrapS);
        break;
    case GL_TEXTURE_WRAP_T:
        pValues[0] = static_cast<GLfloat>(pTexture->wrapT);
        break;
    case GL_TEXTURE_WRAP_R:
        pValues[0] = static_cast<GLfloat>(pTexture->wrapR);
        break;
    case GL_TEXTURE_BASE_LEVEL:
        pValues[0] = static_cast<GLfloat>(pTexture->baseLevel);
        break;
    case GL_TEXTURE_MAX_LEVEL:
        pValues[0] = static_cast<GLfloat>(pTexture->maxLevel);
        break;
    case GL_TEXTURE_MIN_LOD:
        pValues[0] = pTexture->minLod;
        break;
    case GL_TEXTURE_MAX_LOD:
        pValues[0] = pTexture->maxLod;
        break;
    case GL_TEXTURE_PRIORITY:
        pValues[0] = pTexture->priority;
        break;
    case GL_GENERATE_MIPMAP_SGIS:
        pValues[0] = static_cast<GLfloat>(pTexture->generateMipmap);
        break;
    // Has no field behind it and no case in TexParameter: every texture reports itself resident,
    // and trying to set this raises GL_INVALID_ENUM.
    case GL_TEXTURE_RESIDENT:
        pValues[0] = 1.0f;
        break;
    case GL_TEXTURE_BORDER_COLOR:
        std::copy(pTexture->borderColor, pTexture->borderColor + 4, pValues);
        *pnCount = 4;
        break;
    default:
        Raise(GL_INVALID_ENUM);
        return false;
    }
    return true;
}

void SimContext::GetTexParameterfv(GLenum target, GLenum pname, GLfloat* pValues)
{
    // The local array takes the largest answer, and only nCount values are copied out. A caller
    // asking for a filter may thus pass a single float, and an error leaves its memory untouched.
    GLfloat values[4];
    int nCount = 0;
    if (TexParameterValues(target, pname, values, &nCount))
        std::copy(values, values + nCount, pValues);
}

void SimContext::GetTexParameteriv(GLenum target, GLenum pname, GLint* pValues)
{
    GLfloat values[4];
    int nCount = 0;
    if (!TexParameterValues(target, pname, values, &nCount))
        return;
    // The border colour is a normalised colour: integer reads scale it to the full range.
    const bool bColor = pname == GL_TEXTURE_BORDER_COLOR;
    // The scale is a double because a float would round 2147483647 up to 2147483648, which does
    // not fit a GLint. A component of 1.0 gives 2147483647 and 0.5 gives 1073741824; other
    // parameters are converted without scaling.
    for (int i = 0; i < nCount; ++i)
        pValues[i] =
            bColor ? static_cast<GLint>(std::llround(values[i] * 2147483647.0)) : static_cast<GLint>(values[i]);
}

void SimContext::GetTexLevelParameteriv(GLenum target, GLint nLevel, GLenum pname, GLint* pValue)
{
    if (!CheckImageTarget(target, nLevel))
        return;
    const TextureObject* pTexture = BoundTexture(target);
    const auto itLevel = pTexture->levels.find(nLevel);
    // Stands in for a level that was never defined, so the cases below need no separate
    // missing-level path. Both sides of the conditional are const objects, so image refers to one
    // of them without copying pixels.
    const PixelImage empty;
    const PixelImage& image = itLevel == pTexture->levels.end() ? empty : itLevel->second;
    switch (pname)
    {
    case GL_TEXTURE_WIDTH:
        *pValue = image.Width();
        break;
    case GL_TEXTURE_HEIGHT:
        *pValue = image.Height();
        break;
    // The targets accepted here are flat, so the depth is 1 once an image exists and 0 before
    // that.
    case GL_TEXTURE_DEPTH_EXT:
        *pValue = image.IsEmpty() ? 0 : 1;
        break;
    case GL_TEXTURE_INTERNAL_FORMAT:
        // A level without an image reports GL's initial internal format, 1.
        *pValue = image.IsEmpty() ? 1 : static_cast<GLint>(image.InternalFormat());
        break;
    case GL_TEXTURE_BORDER:
    case GL_TEXTURE_COMPRESSED_ARB:
        *pValue = 0;
        break;
    case GL_TEXTURE_RED_SIZE:
    case GL_TEXTURE_GREEN_SIZE:
    case GL_TEXTURE_BLUE_SIZE:
    case GL_TEXTURE_ALPHA_SIZE:
    case GL_TEXTURE_LUMINANCE_SIZE:
    case GL_TEXTURE_INTENSITY_SIZE:
    case GL_TEXTURE_DEPTH_SIZE_ARB:
        *pValue = image.ComponentBits(pname);
        break;
    default:
        Raise(GL_INVALID_ENUM);
    }
}

void SimContext::ActiveTexture(GLenum unit)
{
    // With 8 units the accepted names run from GL_TEXTURE0_ARB to GL_TEXTURE0_ARB + 7. The stored
    // index picks the row of textureBindings that later binds and lookups use, so it must stay in
    // range.
    if (unit < GL_TEXTURE0_ARB || unit >= GL_TEXTURE0_ARB + static_cast<GLenum>(m_pConfig->TextureUnitCount()))
        Raise(GL_INVALID_ENUM);
    else
        m_state.nActiveUnit = static_cast<int>(unit - GL_TEXTURE0_ARB);
}

void SimContext::MultiTexCoord2f(GLenum unit, GLfloat s, GLfloat t)
{
    // Bounded by the number of coordinate sets, a limit separate from the unit count that
    // ActiveTexture checks. The active unit plays no part here.
    if (unit < GL_TEXTURE0_ARB ||
        unit >= GL_TEXTURE0_ARB + static_cast<GLenum>(m_pConfig->Limit(GL_MAX_TEXTURE_COORDS_ARB)))
        Raise(GL_INVALID_ENUM);
    else
        m_texCoords[unit - GL_TEXTURE0_ARB] = {s, t, 0.0f, 1.0f};
}
