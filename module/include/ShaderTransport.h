// The scrambled transport form of shader text that plug-ins may hand to the resource cache, and the
// encoder that produces it. The library decodes with these same definitions, so they are a contract:
// changing any constant or rule below makes every packed shader already shipped unreadable.
//
// The form: a text of L bytes is placed in a d x d grid (d >= 1 the smallest side with d * d >= L,
// text position p at row p / d, column p % d; positions L .. d*d - 1 hold NUL). The grid is
// transposed and stored as an image of d * d pixels of four bytes each, 4 * d * d bytes in all:
//   - pixel i carries the text byte at position TextPosition(i, d) = (i % d) * d + i / d, the
//     transposed place (the transpose is its own inverse, so text position p travels in pixel
//     TextPosition(p, d));
//   - that byte sits in channel i % 4 of the pixel, XORed with KeyByte(i);
//   - the other three channels of pixel i hold FillByte(i, channel), which the decoder ignores.
// A plug-in passes the library the image, its byte length, the text length L and the Checksum of all
// 4 * d * d image bytes.
//
// Only standard C headers are used, so that a plug-in built with any C++ compiler can include it.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <math.h>
#include <stddef.h>
#include <stdint.h>

namespace ShaderTransport
{
// Checksum: s = 0; for every image byte b in order, s = (s + b * CHECKSUM_MULTIPLIER) % CHECKSUM_MODULUS.
// The modulus is the prime 2^61 - 1 and the multiplier is below 2^55, so before each reduction
// s < 2^61 and b * multiplier <= 255 * 2^55 < 2^63: their sum stays below 2^64 and never wraps.
// Written as two 32-bit halves, since C++98 has no 64-bit literals.
const uint64_t CHECKSUM_MODULUS = (static_cast<uint64_t>(0x1FFFFFFFu) << 32) | 0xFFFFFFFFu;
const uint64_t CHECKSUM_MULTIPLIER = (static_cast<uint64_t>(0x005DEECEu) << 32) | 0x66D1F4A7u;

// The largest grid whose image byte length 4 * d * d still fits in an int, and the longest text it holds.
const int MAX_SIDE = 23170;
const int MAX_TEXT_LENGTH = MAX_SIDE * MAX_SIDE;

// Key byte of pixel i: a 32-bit integer hash of i (all arithmetic modulo 2^32), its lowest byte.
//   h = i * 0x9E3779B1 + 0x6A09E667;  h ^= h >> 16;  h *= 0x85EBCA6B;  h ^= h >> 13;  key = h & 0xFF
inline uint8_t KeyByte(uint32_t nPixel)
{
    uint32_t h = nPixel * 0x9E3779B1u + 0x6A09E667u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return static_cast<uint8_t>(h & 0xFFu);
}

// Fill of the channels of pixel i that carry no text: KeyByte(4 * i + channel), so that the image
// looks alike in every channel.
inline uint8_t FillByte(uint32_t nPixel, uint32_t nChannel)
{
    return KeyByte(nPixel * 4u + nChannel);
}

// The channel of pixel i that carries its text byte.
inline uint32_t CarrierChannel(uint32_t nPixel)
{
    return nPixel % 4u;
}

// The text position whose byte pixel i of a d x d grid carries (d >= 1, i < d * d).
inline uint32_t TextPosition(uint32_t nPixel, uint32_t nSide)
{
    return (nPixel % nSide) * nSide + nPixel / nSide;
}

// The side d of the grid for a text of nTextLength bytes: the smallest d >= 1 with d * d >= nTextLength;
// 0 when nTextLength is negative or above MAX_TEXT_LENGTH.
inline int GridSide(int nTextLength)
{
    if (nTextLength < 0 || nTextLength > MAX_TEXT_LENGTH)
        return 0;
    // sqrt gives a side within one of the answer; the integer steps settle it exactly.
    int nSide = static_cast<int>(sqrt(static_cast<double>(nTextLength)));
    while (nSide > 0 && nSide * nSide >= nTextLength)
        --nSide;
    while (nSide * nSide < nTextLength)
        ++nSide;
    return nSide > 0 ? nSide : 1;
}

// The byte length of the image for a text of nTextLength bytes (4 * d * d); 0 when the text is too long
// or the length negative.
inline int PackedByteLength(int nTextLength)
{
    const int nSide = GridSide(nTextLength);
    return 4 * nSide * nSide;
}

// The checksum of nBytes bytes of an image (rule above).
inline uint64_t Checksum(const void* pData, size_t nBytes)
{
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    uint64_t nSum = 0;
    for (size_t i = 0; i < nBytes; ++i)
        nSum = (nSum + pBytes[i] * CHECKSUM_MULTIPLIER) % CHECKSUM_MODULUS;
    return nSum;
}

// Packs nTextLength bytes of pText (which need not be NUL-terminated; null is allowed for length 0)
// into pPixels, which must hold exactly nByteLength == PackedByteLength(nTextLength) bytes, and stores
// the image's checksum in *pChecksum. False, with nothing written, on any other combination.
inline bool EncodeShaderSource(const char* pText, int nTextLength, void* pPixels, int nByteLength,
                               uint64_t* pChecksum)
{
    const int nSide = GridSide(nTextLength);
    if (nSide == 0 || (!pText && nTextLength > 0) || !pPixels || !pChecksum ||
        nByteLength != PackedByteLength(nTextLength))
        return false;

    uint8_t* pImage = static_cast<uint8_t*>(pPixels);
    const uint32_t nPixels = static_cast<uint32_t>(nSide) * static_cast<uint32_t>(nSide);
    for (uint32_t i = 0; i < nPixels; ++i)
    {
        uint8_t* pPixel = pImage + static_cast<size_t>(i) * 4u;
        for (uint32_t nChannel = 0; nChannel < 4u; ++nChannel)
            pPixel[nChannel] = FillByte(i, nChannel);
        const uint32_t nPosition = TextPosition(i, static_cast<uint32_t>(nSide));
        const uint8_t nPlain =
            nPosition < static_cast<uint32_t>(nTextLength) ? static_cast<uint8_t>(pText[nPosition]) : 0u;
        pPixel[CarrierChannel(i)] = static_cast<uint8_t>(nPlain ^ KeyByte(i));
    }
    *pChecksum = Checksum(pImage, static_cast<size_t>(nByteLength));
    return true;
}
} // namespace ShaderTransport

#endif // __cplusplus
