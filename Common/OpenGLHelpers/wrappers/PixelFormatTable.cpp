// The table of pixel-format codes.
#include "Common/OpenGLHelpers/wrappers/PixelFormatTable.h"

#include "PixelFormatCode.h"

namespace
{
// Indexed by code. One 32-bit float channel (PF_R32F) is stored in a float format too: an 8-bit
// format would clamp its values to [0, 1] and round them to 1/255. Single channels travel in GL_RED,
// the channel that an RGBA texture stores them in.
// Each entry: code; upload format, type, bytes, half float needed, upload code; storage, float;
// dump format, type, bytes; plane type, bytes.
const PixelFormatInfo kFormats[] = {
    {PF_BGRA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, PF_BGRA8, GL_RGBA8, false,
     GL_BGRA, GL_UNSIGNED_BYTE, 4, GL_UNSIGNED_BYTE, 1},
    {PF_BGRA8_ALT, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, PF_BGRA8, GL_RGBA8, false,
     GL_BGRA, GL_UNSIGNED_BYTE, 4, 0, 0},
    {2, 0, 0, 0, false, -1, GL_RGBA8, false, 0, 0, 0, 0, 0},
    {PF_BGRA32F, GL_BGRA, GL_FLOAT, 16, false, PF_BGRA32F, GL_RGBA32F_ARB, true,
     GL_BGRA, GL_FLOAT, 16, GL_FLOAT, 4},
    {PF_BGRA32F_ALT, GL_BGRA, GL_FLOAT, 16, false, PF_BGRA32F, GL_RGBA32F_ARB, true,
     GL_BGRA, GL_FLOAT, 16, 0, 0},
    {5, 0, 0, 0, false, -1, GL_RGBA8, false, 0, 0, 0, 0, 0},
    {PF_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, PF_R8, GL_RGBA8, false,
     GL_RED, GL_UNSIGNED_BYTE, 1, 0, 0},
    {PF_R32F, GL_RED, GL_FLOAT, 4, false, PF_R32F, GL_RGBA32F_ARB, true,
     GL_RED, GL_FLOAT, 4, 0, 0},
    {PF_BGRA16, GL_BGRA, GL_HALF_FLOAT_ARB, 8, true, PF_BGRA16, GL_RGBA16F_ARB, true,
     GL_BGRA, GL_HALF_FLOAT_ARB, 8, 0, 0},
    // Stored and read back as PF_BGRA16, but SetData refuses it.
    {PF_BGRA16_ALT, 0, 0, 0, true, PF_BGRA16_ALT, GL_RGBA16F_ARB, true,
     GL_BGRA, GL_HALF_FLOAT_ARB, 8, 0, 0},
};
const PixelFormatInfo kUnknownFormat = {-1, 0, 0, 0, false, -1, GL_RGBA8, false, 0, 0, 0, 0, 0};
} // namespace

const PixelFormatInfo& PixelFormatTable::Of(int nCode)
{
    if (nCode < 0 || nCode >= static_cast<int>(sizeof kFormats / sizeof kFormats[0]))
        return kUnknownFormat;
    return kFormats[nCode];
}
