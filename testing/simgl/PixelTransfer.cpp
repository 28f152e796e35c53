// Pixel packing and unpacking of the simulated driver.
#include "testing/simgl/PixelTransfer.h"

#include "testing/simgl/HalfFloat.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Component order of each client format: R, G, B, A by index 0 to 3; 'L' luminance, 'D' depth.
const char* Components(GLenum format)
{
    // The length of the string is also the component count, and its order is the order in client
    // memory. Null marks a format that is not supported; Check tests for it, and the other
    // functions pass the result straight to std::strlen.
    switch (format)
    {
    case GL_RED:
        return "R";
    case GL_GREEN:
        return "G";
    case GL_BLUE:
        return "B";
    case GL_ALPHA:
        return "A";
    case GL_RGB:
        return "RGB";
    case GL_RGBA:
        return "RGBA";
    case GL_BGR_EXT:
        return "BGR";
    case GL_BGRA_EXT:
        return "BGRA";
    case GL_LUMINANCE:
        return "L";
    case GL_LUMINANCE_ALPHA:
        return "LA";
    case GL_DEPTH_COMPONENT:
        return "D";
    }
    return nullptr;
}

bool IsPackedType(GLenum type)
{
    return type == GL_UNSIGNED_INT_8_8_8_8 || type == GL_UNSIGNED_INT_8_8_8_8_REV;
}

// Size of one element: a component, or the whole pixel of a packed type. 0 for an unknown type.
size_t ElementSize(GLenum type)
{
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return 1;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT_ARB:
        return 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
        return 4;
    }
    return 0;
}

// GL_RGB with GL_UNSIGNED_SHORT takes 3 * 2 = 6 bytes, while a packed type takes 4 for the whole
// pixel. The format must have passed Check.
size_t PixelBytes(GLenum format, GLenum type)
{
    return IsPackedType(type) ? ElementSize(type) : std::strlen(Components(format)) * ElementSize(type);
}

int ChannelIndex(char component)
{
    switch (component)
    {
    case 'G':
        return 1;
    case 'B':
        return 2;
    case 'A':
        return 3;
    }
    return 0; // R, L and D live in the red component
}

// Turns one client component into a float. Unsigned integers map to 0..1, signed ones to -1..1,
// and both float types pass through unclamped. Multi-byte values are copied with std::memcpy
// because client rows may start at any address.
GLfloat LoadComponent(GLenum type, const unsigned char* p)
{
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
        return *p / 255.0f;
    case GL_BYTE:
        // The mapping (2c + 1) / 255 reaches both ends exactly: -128 gives -1 and 127 gives 1. As
        // a result 0 becomes 1 / 255, not 0.
        return (2.0f * static_cast<signed char>(*p) + 1.0f) / 255.0f;
    case GL_UNSIGNED_SHORT:
    {
        uint16_t n;
        std::memcpy(&n, p, sizeof(n));
        return n / 65535.0f;
    }
    case GL_SHORT:
    {
        int16_t n;
        std::memcpy(&n, p, sizeof(n));
        return (2.0f * n + 1.0f) / 65535.0f;
    }
    case GL_UNSIGNED_INT:
    {
        uint32_t n;
        std::memcpy(&n, p, sizeof(n));
        // Divides in double, as a float cannot hold all 32 bits of n.
        return static_cast<GLfloat>(n / 4294967295.0);
    }
    case GL_INT:
    {
        int32_t n;
        std::memcpy(&n, p, sizeof(n));
        // Doubling n as a double avoids the overflow that a 32-bit integer would suffer.
        return static_cast<GLfloat>((2.0 * n + 1.0) / 4294967295.0);
    }
    case GL_FLOAT:
    {
        GLfloat f;
        std::memcpy(&f, p, sizeof(f));
        return f;
    }
    case GL_HALF_FLOAT_ARB:
    {
        uint16_t n;
        std::memcpy(&n, p, sizeof(n));
        return HalfFloat::ToFloat(n);
    }
    }
    return 0.0f;
}

// The reverse of LoadComponent. Integer types use a value clamped to their range first, because
// converting an out-of-range double to an integer is undefined; the two float types store fValue
// as it is.
void StoreComponent(GLenum type, GLfloat fValue, unsigned char* p)
{
    const double dUnit = std::min(std::max(static_cast<double>(fValue), 0.0), 1.0);
    const double dSigned = std::min(std::max(static_cast<double>(fValue), -1.0), 1.0);
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
        *p = static_cast<unsigned char>(std::nearbyint(dUnit * 255.0));
        break;
    // Solves the loading formula for c: 1 gives (255 - 1) / 2 = 127 and -1 gives -128.
    case GL_BYTE:
        *p = static_cast<unsigned char>(static_cast<signed char>(std::nearbyint((dSigned * 255.0 - 1.0) / 2.0)));
        break;
    case GL_UNSIGNED_SHORT:
    {
        const uint16_t n = static_cast<uint16_t>(std::nearbyint(dUnit * 65535.0));
        std::memcpy(p, &n, sizeof(n));
        break;
    }
    case GL_SHORT:
    {
        const int16_t n = static_cast<int16_t>(std::nearbyint((dSigned * 65535.0 - 1.0) / 2.0));
        std::memcpy(p, &n, sizeof(n));
        break;
    }
    case GL_UNSIGNED_INT:
    {
        const uint32_t n = static_cast<uint32_t>(std::nearbyint(dUnit * 4294967295.0));
        std::memcpy(p, &n, sizeof(n));
        break;
    }
    case GL_INT:
    {
        // The ends map to 2147483647 and -2147483648, so the clamped value just fits in an
        // int32_t.
        const int32_t n = static_cast<int32_t>(std::nearbyint((dSigned * 4294967295.0 - 1.0) / 2.0));
        std::memcpy(p, &n, sizeof(n));
        break;
    }
    case GL_FLOAT:
        std::memcpy(p, &fValue, sizeof(fValue));
        break;
    case GL_HALF_FLOAT_ARB:
    {
        const uint16_t n = HalfFloat::FromFloat(fValue);
        std::memcpy(p, &n, sizeof(n));
        break;
    }
    }
}

// Shift of component i within a packed 32-bit pixel: 8_8_8_8 puts the first component in the top
// byte, the reversed form in the bottom byte.
int PackedShift(GLenum type, int i)
{
    return type == GL_UNSIGNED_INT_8_8_8_8 ? 24 - 8 * i : 8 * i;
}
} // namespace

GLenum PixelTransfer::Check(GLenum format, GLenum type)
{
    // Has to come first, since the next test takes the length of the component string.
    if (!Components(format) || ElementSize(type) == 0)
        return GL_INVALID_ENUM;
    // A packed pixel has four 8-bit fields, so it goes only with GL_RGBA and GL_BGRA_EXT.
    if (IsPackedType(type) && std::strlen(Components(format)) != 4)
        return GL_INVALID_OPERATION;
    return GL_NO_ERROR;
}

// Bytes from the start of one row to the next. Three GL_RGB pixels of GL_UNSIGNED_BYTE take 9
// bytes, which alignment 4 rounds up to (9 + 3) / 4 * 4 = 12.
size_t PixelTransfer::RowStride(const Store& store, GLenum format, GLenum type, GLsizei w)
{
    // A row length above 0 replaces w, so a transfer can address a narrow rectangle within wider
    // client rows.
    const size_t nPixels = static_cast<size_t>(store.nRowLength > 0 ? store.nRowLength : w);
    const size_t nBytes = nPixels * PixelBytes(format, type);
    const size_t nAlignment = static_cast<size_t>(store.nAlignment);
    // Alignments are powers of two in GL, so rows of elements at least that large are already
    // multiples of it.
    if (ElementSize(type) >= nAlignment)
        return nBytes;
    return (nBytes + nAlignment - 1) / nAlignment * nAlignment;
}

// Skipped rows count with their full stride, padding included, and skipped pixels with their bare
// size.
size_t PixelTransfer::StartOffset(const Store& store, GLenum format, GLenum type, GLsizei w)
{
    return static_cast<size_t>(store.nSkipRows) * RowStride(store, format, type, w) +
           static_cast<size_t>(store.nSkipPixels) * PixelBytes(format, type);
}

// Bytes from the data pointer to the end of the last pixel touched, skipped parts included. The
// last row counts without padding: 3 × 2 GL_RGB bytes at alignment 4 with no skips need 12 + 9 =
// 21, not 24.
size_t PixelTransfer::Span(const Store& store, GLenum format, GLenum type, GLsizei w, GLsizei h)
{
    if (w <= 0 || h <= 0)
        return 0;
    return StartOffset(store, format, type, w) + static_cast<size_t>(h - 1) * RowStride(store, format, type, w) +
           static_cast<size_t>(w) * PixelBytes(format, type);
}

// Expands client pixels to tightly packed RGBA floats; pRgba needs room for w * h * 4 of them.
// Format and type must have passed Check.
void PixelTransfer::Unpack(const Store& store, GLenum format, GLenum type, GLsizei w, GLsizei h, const void* pData,
                           GLfloat* pRgba)
{
    const char* pszComponents = Components(format);
    const size_t nComponents = std::strlen(pszComponents);
    const size_t nStride = RowStride(store, format, type, w);
    const size_t nPixelBytes = PixelBytes(format, type);
    const unsigned char* pRow = static_cast<const unsigned char*>(pData) + StartOffset(store, format, type, w);
    for (GLsizei row = 0; row < h; ++row, pRow += nStride)
        for (GLsizei col = 0; col < w; ++col)
        {
            const unsigned char* pPixel = pRow + static_cast<size_t>(col) * nPixelBytes;
            GLfloat* pOut = pRgba + (static_cast<size_t>(row) * w + col) * 4;
            // Components the format lacks keep these defaults, so GL_ALPHA data becomes 0, 0, 0, A
            // and depth data D, 0, 0, 1.
            pOut[0] = pOut[1] = pOut[2] = 0.0f;
            pOut[3] = 1.0f;
            uint32_t nPacked = 0;
            if (IsPackedType(type))
                std::memcpy(&nPacked, pPixel, sizeof(nPacked));
            for (size_t i = 0; i < nComponents; ++i)
            {
                // A packed pixel is read as one 32-bit number and split by shifts, so the order of
                // its components follows the number and not the byte addresses.
                const GLfloat fValue = IsPackedType(type)
                                           ? ((nPacked >> PackedShift(type, static_cast<int>(i))) & 0xFFu) / 255.0f
                                           : LoadComponent(type, pPixel + i * ElementSize(type));
                // Luminance spreads to red, green and blue; the A of GL_LUMINANCE_ALPHA takes the
                // other branch and sets alpha.
                if (pszComponents[i] == 'L')
                    pOut[0] = pOut[1] = pOut[2] = fValue;
                else
                    pOut[ChannelIndex(pszComponents[i])] = fValue;
            }
        }
}

// The reverse of Unpack: pRgba is tightly packed, while pData follows the store's layout. Skipped
// pixels and row padding are left untouched.
void PixelTransfer::Pack(const Store& store, GLenum format, GLenum type, GLsizei w, GLsizei h, const GLfloat* pRgba,
                         bool bLuminanceIsSum, void* pData)
{
    const char* pszComponents = Components(format);
    const size_t nComponents = std::strlen(pszComponents);
    const size_t nStride = RowStride(store, format, type, w);
    const size_t nPixelBytes = PixelBytes(format, type);
    unsigned char* pRow = static_cast<unsigned char*>(pData) + StartOffset(store, format, type, w);
    for (GLsizei row = 0; row < h; ++row, pRow += nStride)
        for (GLsizei col = 0; col < w; ++col)
        {
            unsigned char* pPixel = pRow + static_cast<size_t>(col) * nPixelBytes;
            const GLfloat* pIn = pRgba + (static_cast<size_t>(row) * w + col) * 4;
            uint32_t nPacked = 0;
            for (size_t i = 0; i < nComponents; ++i)
            {
                GLfloat fValue = pIn[ChannelIndex(pszComponents[i])];
                // With the flag set, luminance is the sum of the colours, held to 1: 0.5, 0.4 and
                // 0.3 give 1. Without it the red component alone is used.
                if (pszComponents[i] == 'L' && bLuminanceIsSum)
                    fValue = std::min(pIn[0] + pIn[1] + pIn[2], 1.0f);
                // Clamping first keeps each field within its 8 bits, so it cannot spill into its
                // neighbour. Opaque red as GL_BGRA_EXT with GL_UNSIGNED_INT_8_8_8_8_REV puts red
                // at shift 16 and alpha at 24, giving 0xFFFF0000.
                if (IsPackedType(type))
                    nPacked |= static_cast<uint32_t>(std::nearbyint(std::min(std::max(fValue, 0.0f), 1.0f) * 255.0f))
                               << PackedShift(type, static_cast<int>(i));
                else
                    StoreComponent(type, fValue, pPixel + i * ElementSize(type));
            }
            // Stored once, after the loop has gathered all four fields.
            if (IsPackedType(type))
                std::memcpy(pPixel, &nPacked, sizeof(nPacked));
        }
}
