// One image of texels or render-buffer pixels with its internal format. Pixels are kept as RGBA
// floats after the precision of the internal format has been applied (8- or 16-bit normalised,
// half or single float), so read-backs give exactly what a driver would give. Multisampled images
// keep one value per pixel. Storage is made at the first write; until then every pixel reads 0.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <vector>

class PixelImage
{
public:
    // Base internal format (GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY, GL_RGB,
    // GL_RGBA, GL_DEPTH_COMPONENT, GL_DEPTH_STENCIL_EXT, GL_STENCIL_INDEX) of an internal
    // format, 0 when the driver does not accept it.
    static GLenum BaseFormat(GLenum internalFormat);
    static bool IsColorFormat(GLenum internalFormat);
    static bool IsDepthFormat(GLenum internalFormat);
    static bool IsStencilFormat(GLenum internalFormat);

    // An empty GL_RGBA image (width and height 0), as new render buffers and texture levels are.
    PixelImage();
    // New storage of w × h pixels, all 0; internalFormat must be accepted by BaseFormat.
    void Allocate(GLenum internalFormat, GLsizei nWidth, GLsizei nHeight, GLsizei nSamples);

    GLenum InternalFormat() const { return m_internalFormat; }
    GLsizei Width() const { return m_nWidth; }
    GLsizei Height() const { return m_nHeight; }
    GLsizei Samples() const { return m_nSamples; }
    bool IsEmpty() const { return m_nWidth == 0 || m_nHeight == 0; }
    // Bits per component as GL_TEXTURE_RED_SIZE and its kin report them (0 when absent).
    GLint ComponentBits(GLenum sizeName) const;

    // Stores w × h RGBA values (row by row, bottom row first) at x, y; pixels outside are dropped.
    // Depth images take their value from the red component.
    void Write(GLint x, GLint y, GLsizei w, GLsizei h, const GLfloat* pRgba);
    // Reads w × h RGBA values as GL sees this image's base format (alpha images give 0, 0, 0, A,
    // luminance L, 0, 0, 1, depth D, 0, 0, 1); pixels outside the image read as 0.
    void Read(GLint x, GLint y, GLsizei w, GLsizei h, GLfloat* pRgba) const;
    void Fill(const GLfloat rgba[4]);

private:
    GLfloat Quantize(GLfloat fValue) const;
    void Materialize();

    GLenum m_internalFormat;
    GLsizei m_nWidth;
    GLsizei m_nHeight;
    GLsizei m_nSamples;
    std::vector<GLfloat> m_texels;
};
