// PixelFormatTable: what each pixel-format code means to the library, in one place: how its pixels
// are uploaded, how a texture of it is stored, and how it is read back.
#pragma once

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"

struct PixelFormatInfo
{
    int nCode;
    // SetData: the caller's pixels as GL reads them; a zero format marks a code SetData refuses.
    GLenum uploadFormat;
    GLenum uploadType;
    unsigned nUploadBytesPerPixel;
    // Uploads and read-backs of the code need ARB_half_float_pixel.
    bool bNeedsHalfFloat;
    // The code SetData is given for a texture of this code: the first code of each pair stored alike.
    int nUploadCode;
    // A texture's storage, and whether its channels (and a framebuffer made for it) are floats.
    GLint internalFormat;
    bool bFloat;
    // DumpTexture: the format, type and size of a pixel read back; a zero format marks a refused code.
    GLenum dumpFormat;
    GLenum dumpType;
    unsigned nDumpBytesPerPixel;
    // ReadRenderTargetChannels: the type and size of one channel value; a zero type marks a refused code.
    GLenum planeType;
    unsigned nPlaneBytesPerValue;

    // Whether a context with this extension table can upload and read back pixels of the code.
    bool IsTransferableWith(const ARBHelper& table) const { return !bNeedsHalfFloat || table.m_bHalfFloatPixel; }
};

class PixelFormatTable
{
public:
    // The code's entry. A code the library does not know (2, 5 and everything outside 0..9) has one
    // that refuses uploads and read-backs and is stored as 8-bit RGBA.
    static const PixelFormatInfo& Of(int nCode);
};
