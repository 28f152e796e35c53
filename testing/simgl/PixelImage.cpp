// Internal formats and texel storage of the simulated driver.
#include "testing/simgl/PixelImage.h"

#include "testing/simgl/HalfFloat.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>

namespace
{
// Maps each accepted internal format to a base format and a storage precision, and keeps an
// image's pixels as four floats each. Allocate sets format and size and drops old texels; Write
// and Fill make the storage on demand and pass each value through Quantize, so m_texels holds only
// values the format can represent. Which channels a format really has is settled on the way out:
// Write stores all four, and Read masks them by base format.
enum class Encoding
{
    Unorm8,
    Unorm16,
    Half,
    Float,
};

// Several internal formats share one encoding, so the stored precision can be finer than the name
// asks for: GL_RGBA4 is kept with 8 bits per component and GL_RGB10 with 16.
struct FormatInfo
{
    GLenum internalFormat;
    GLenum base;
    Encoding encoding;
};

// This table alone decides what the driver accepts. The plain numbers 1 to 4 are the component
// counts that GL 1.0 took as internal formats. Depth and stencil entries are marked Float, but
// Quantize and ComponentBits treat depth separately, before they look at the encoding.
const FormatInfo kFormats[] = {
    {1, GL_LUMINANCE, Encoding::Unorm8},
    {2, GL_LUMINANCE_ALPHA, Encoding::Unorm8},
    {3, GL_RGB, Encoding::Unorm8},
    {4, GL_RGBA, Encoding::Unorm8},
    {GL_ALPHA, GL_ALPHA, Encoding::Unorm8},
    {GL_ALPHA4, GL_ALPHA, Encoding::Unorm8},
    {GL_ALPHA8, GL_ALPHA, Encoding::Unorm8},
    {GL_ALPHA12, GL_ALPHA, Encoding::Unorm16},
    {GL_ALPHA16, GL_ALPHA, Encoding::Unorm16},
    {GL_LUMINANCE, GL_LUMINANCE, Encoding::Unorm8},
    {GL_LUMINANCE4, GL_LUMINANCE, Encoding::Unorm8},
    {GL_LUMINANCE8, GL_LUMINANCE, Encoding::Unorm8},
    {GL_LUMINANCE12, GL_LUMINANCE, Encoding::Unorm16},
    {GL_LUMINANCE16, GL_LUMINANCE, Encoding::Unorm16},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, Encoding::Unorm8},
    {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, Encoding::Unorm8},
    {GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, Encoding::Unorm16},
    {GL_INTENSITY, GL_INTENSITY, Encoding::Unorm8},
    {GL_INTENSITY8, GL_INTENSITY, Encoding::Unorm8},
    {GL_INTENSITY16, GL_INTENSITY, Encoding::Unorm16},
    {GL_RGB, GL_RGB, Encoding::Unorm8},
    {GL_R3_G3_B2, GL_RGB, Encoding::Unorm8},
    {GL_RGB4, GL_RGB, Encoding::Unorm8},
    {GL_RGB5, GL_RGB, Encoding::Unorm8},
    {GL_RGB8, GL_RGB, Encoding::Unorm8},
    {GL_RGB10, GL_RGB, Encoding::Unorm16},
    {GL_RGB12, GL_RGB, Encoding::Unorm16},
    {GL_RGB16, GL_RGB, Encoding::Unorm16},
    {GL_RGBA, GL_RGBA, Encoding::Unorm8},
    {GL_RGBA2, GL_RGBA, Encoding::Unorm8},
    {GL_RGBA4, GL_RGBA, Encoding::Unorm8},
    {GL_RGB5_A1, GL_RGBA, Encoding::Unorm8},
    {GL_RGBA8, GL_RGBA, Encoding::Unorm8},
    {GL_RGB10_A2, GL_RGBA, Encoding::Unorm16},
    {GL_RGBA12, GL_RGBA, Encoding::Unorm16},
    {GL_RGBA16, GL_RGBA, Encoding::Unorm16},
    {GL_RGBA32F_ARB, GL_RGBA, Encoding::Float},
    {GL_RGB32F_ARB, GL_RGB, Encoding::Float},
    {GL_ALPHA32F_ARB, GL_ALPHA, Encoding::Float},
    {GL_INTENSITY32F_ARB, GL_INTENSITY, Encoding::Float},
    {GL_LUMINANCE32F_ARB, GL_LUMINANCE, Encoding::Float},
    {GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA, Encoding::Float},
    {GL_RGBA16F_ARB, GL_RGBA, Encoding::Half},
    {GL_RGB16F_ARB, GL_RGB, Encoding::Half},
    {GL_ALPHA16F_ARB, GL_ALPHA, Encoding::Half},
    {GL_INTENSITY16F_ARB, GL_INTENSITY, Encoding::Half},
    {GL_LUMINANCE16F_ARB, GL_LUMINANCE, Encoding::Half},
    {GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA, Encoding::Half},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, Encoding::Float},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, Encoding::Float},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, Encoding::Float},
    {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, Encoding::Float},
    {GL_DEPTH_STENCIL_EXT, GL_DEPTH_STENCIL_EXT, Encoding::Float},
    {GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT, Encoding::Float},
    {GL_STENCIL_INDEX, GL_STENCIL_INDEX, Encoding::Float},
    {GL_STENCIL_INDEX1_EXT, GL_STENCIL_INDEX, Encoding::Float},
    {GL_STENCIL_INDEX4_EXT, GL_STENCIL_INDEX, Encoding::Float},
    {GL_STENCIL_INDEX8_EXT, GL_STENCIL_INDEX, Encoding::Float},
    {GL_STENCIL_INDEX16_EXT, GL_STENCIL_INDEX, Encoding::Float},
};

const FormatInfo* FindFormat(GLenum internalFormat)
{
    for (const FormatInfo& info : kFormats)
        if (info.internalFormat == internalFormat)
            return &info;
    return nullptr;
}

GLfloat ClampUnit(GLfloat fValue)
{
    return std::min(std::max(fValue, 0.0f), 1.0f);
}
} // namespace

GLenum PixelImage::BaseFormat(GLenum internalFormat)
{
    const FormatInfo* pInfo = FindFormat(internalFormat);
    return pInfo ? pInfo->base : 0;
}

bool PixelImage::IsColorFormat(GLenum internalFormat)
{
    const GLenum base = BaseFormat(internalFormat);
    // The test for 0 matters: an unknown format is neither depth nor stencil and would otherwise
    // pass as colour.
    return base != 0 && !IsDepthFormat(internalFormat) && !IsStencilFormat(internalFormat);
}

// A packed depth-stencil format answers true here and in IsStencilFormat.
bool PixelImage::IsDepthFormat(GLenum internalFormat)
{
    const GLenum base = BaseFormat(internalFormat);
    return base == GL_DEPTH_COMPONENT || base == GL_DEPTH_STENCIL_EXT;
}

bool PixelImage::IsStencilFormat(GLenum internalFormat)
{
    const GLenum base = BaseFormat(internalFormat);
    return base == GL_STENCIL_INDEX || base == GL_DEPTH_STENCIL_EXT;
}

PixelImage::PixelImage() : m_internalFormat(GL_RGBA), m_nWidth(0), m_nHeight(0), m_nSamples(0) {}

void PixelImage::Allocate(GLenum internalFormat, GLsizei nWidth, GLsizei nHeight, GLsizei nSamples)
{
    m_internalFormat = internalFormat;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nSamples = nSamples;
    // An empty vector means that nothing has been written. Were the old texels kept, Materialize
    // would leave them at the old size, and indices computed from the new width and height would
    // not fit.
    m_texels.clear();
}

void PixelImage::Materialize()
{
    // Storage comes with the first write: the many textures and render buffers that tests create
    // without ever filling them cost nothing, as 16 bytes per pixel would soon exhaust a 32-bit
    // process.
    if (m_texels.empty())
        m_texels.assign(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight) * 4, 0.0f);
}

// Works in two steps: the switch on sizeName finds whether the base format has that component,
// then the encoding gives its width. An unknown sizeName leaves bPresent false and yields 0, as
// does an image without pixels.
GLint PixelImage::ComponentBits(GLenum sizeName) const
{
    const FormatInfo* pInfo = FindFormat(m_internalFormat);
    if (!pInfo || IsEmpty())
        return 0;
    const GLenum base = pInfo->base;
    bool bPresent = false;
    switch (sizeName)
    {
    case GL_TEXTURE_RED_SIZE:
    case GL_TEXTURE_GREEN_SIZE:
    case GL_TEXTURE_BLUE_SIZE:
        bPresent = base == GL_RGB || base == GL_RGBA;
        break;
    case GL_TEXTURE_ALPHA_SIZE:
        bPresent = base == GL_ALPHA || base == GL_LUMINANCE_ALPHA || base == GL_RGBA;
        break;
    case GL_TEXTURE_LUMINANCE_SIZE:
        bPresent = base == GL_LUMINANCE || base == GL_LUMINANCE_ALPHA;
        break;
    case GL_TEXTURE_INTENSITY_SIZE:
        bPresent = base == GL_INTENSITY;
        break;
    case GL_TEXTURE_DEPTH_SIZE_ARB:
        // Returns at once, since the Float encoding of the depth entries would report 32 below.
        // All depth formats report 24.
        return IsDepthFormat(m_internalFormat) ? 24 : 0;
    }
    if (!bPresent)
        return 0;
    switch (pInfo->encoding)
    {
    case Encoding::Unorm8:
        return 8;
    case Encoding::Unorm16:
    case Encoding::Half:
        return 16;
    case Encoding::Float:
        return 32;
    }
    return 0;
}

// Gives the value that would come back after storage in the image's format. Normalised formats
// clamp to 0..1 and round to a step; half and single floats keep values outside that range.
GLfloat PixelImage::Quantize(GLfloat fValue) const
{
    const FormatInfo* pInfo = FindFormat(m_internalFormat);
    // Must come before the switch, where the Float encoding would let depth values through
    // unclamped.
    if (IsDepthFormat(m_internalFormat))
        return ClampUnit(fValue);
    switch (pInfo ? pInfo->encoding : Encoding::Unorm8)
    {
    case Encoding::Unorm8:
        // With the default rounding mode 0.5 becomes 127.5, rounds to the even 128 and is stored
        // as 128 / 255, about 0.502.
        return std::nearbyint(ClampUnit(fValue) * 255.0f) / 255.0f;
    case Encoding::Unorm16:
        // The double constants keep the scaling to 65535 steps from losing precision before the
        // rounding.
        return static_cast<GLfloat>(std::nearbyint(ClampUnit(fValue) * 65535.0) / 65535.0);
    case Encoding::Half:
        return HalfFloat::ToFloat(HalfFloat::FromFloat(fValue));
    case Encoding::Float:
        break;
    }
    return fValue;
}

void PixelImage::Write(GLint x, GLint y, GLsizei w, GLsizei h, const GLfloat* pRgba)
{
    Materialize();
    for (GLsizei row = 0; row < h; ++row)
        for (GLsizei col = 0; col < w; ++col)
        {
            const GLint nX = x + col, nY = y + row;
            // Clipping is done per pixel and leaves the source position alone: with x = -1 and w =
            // 3, column 0 is dropped and column 1 lands in texel 0. An image of size 0 drops
            // everything, so the empty vector is not indexed.
            if (nX < 0 || nY < 0 || nX >= m_nWidth || nY >= m_nHeight)
                continue;
            const GLfloat* pSource = pRgba + (static_cast<size_t>(row) * w + col) * 4;
            // Widening to size_t before multiplying keeps the index of a large image from
            // overflowing a 32-bit int.
            GLfloat* pTexel = &m_texels[(static_cast<size_t>(nY) * m_nWidth + nX) * 4];
            for (int c = 0; c < 4; ++c)
                pTexel[c] = Quantize(pSource[c]);
        }
}

void PixelImage::Read(GLint x, GLint y, GLsizei w, GLsizei h, GLfloat* pRgba) const
{
    const GLenum base = BaseFormat(m_internalFormat);
    for (GLsizei row = 0; row < h; ++row)
        for (GLsizei col = 0; col < w; ++col)
        {
            GLfloat* pOut = pRgba + (static_cast<size_t>(row) * w + col) * 4;
            const GLint nX = x + col, nY = y + row;
            if (nX < 0 || nY < 0 || nX >= m_nWidth || nY >= m_nHeight)
            {
                // Alpha is 0 here too, whereas an unwritten pixel inside a GL_RGB image reads as
                // 0, 0, 0, 1.
                std::fill(pOut, pOut + 4, 0.0f);
                continue;
            }
            // Stands in for a texel while there is no storage, so that unwritten pixels go through
            // the same channel rules below and reading does not allocate.
            static const GLfloat kUnwritten[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const GLfloat* pTexel =
                m_texels.empty() ? kUnwritten : &m_texels[(static_cast<size_t>(nY) * m_nWidth + nX) * 4];
            // Channels the base format lacks get fixed values, whatever Write stored there. A
            // GL_LUMINANCE_ALPHA texel holding 0.2, 0.2, 0.2, 0.7 reads as 0.2, 0, 0, 0.7.
            const bool bColor = base == GL_RGB || base == GL_RGBA;
            const bool bAlpha = base == GL_ALPHA || base == GL_LUMINANCE_ALPHA || base == GL_RGBA;
            pOut[0] = base == GL_ALPHA ? 0.0f : pTexel[0];
            pOut[1] = bColor ? pTexel[1] : 0.0f;
            pOut[2] = bColor ? pTexel[2] : 0.0f;
            pOut[3] = bAlpha ? pTexel[3] : 1.0f;
        }
}

void PixelImage::Fill(const GLfloat rgba[4])
{
    Materialize();
    // The size is a multiple of 4, so i + c stays in range; an image without pixels skips the
    // loop.
    for (size_t i = 0; i < m_texels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            m_texels[i + c] = Quantize(rgba[c]);
}
