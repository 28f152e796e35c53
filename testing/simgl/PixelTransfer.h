// Moves pixels between client memory (or a pixel buffer object's storage) and RGBA floats, by
// GL's pixel-store rules (row length, skipped rows and pixels, alignment) and its conversions of
// the component types. Swapped bytes and LSB-first bitmaps are kept as state but not applied: the
// library never asks for them.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <cstddef>

class PixelTransfer
{
public:
    // One direction of glPixelStorei state (pack or unpack).
    struct Store
    {
        GLint nRowLength = 0;
        GLint nSkipRows = 0;
        GLint nSkipPixels = 0;
        GLint nAlignment = 4;
        GLint nSwapBytes = 0;
        GLint nLsbFirst = 0;
    };

    // GL_NO_ERROR when the driver can move pixels of this format and type; otherwise the error GL
    // raises: GL_INVALID_ENUM for a format or type it does not take, GL_INVALID_OPERATION for a
    // packed type with a format of other than four components, or for a depth format with one.
    static GLenum Check(GLenum format, GLenum type);
    static bool IsDepthFormat(GLenum format) { return format == GL_DEPTH_COMPONENT; }

    // Bytes from the client pointer to the end of the last pixel of a w × h image.
    static size_t Span(const Store& store, GLenum format, GLenum type, GLsizei w, GLsizei h);

    // Client pixels to w × h RGBA floats (missing colour components 0, missing alpha 1, luminance
    // copied to red, green and blue, depth into red).
    static void Unpack(const Store& store, GLenum format, GLenum type, GLsizei w, GLsizei h, const void* pData,
                       GLfloat* pRgba);
    // RGBA floats to client pixels. Luminance is red, or red + green + blue as glReadPixels forms it.
    static void Pack(const Store& store, GLenum format, GLenum type, GLsizei w, GLsizei h, const GLfloat* pRgba,
                     bool bLuminanceIsSum, void* pData);

private:
    static size_t RowStride(const Store& store, GLenum format, GLenum type, GLsizei w);
    static size_t StartOffset(const Store& store, GLenum format, GLenum type, GLsizei w);
};
