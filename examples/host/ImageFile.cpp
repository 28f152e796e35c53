// The one translation unit that compiles stb_image and stb_image_write (Debian's libstb-dev headers).
// stb's own deflate grows its output by thousands of small reallocations a frame, which Wine's heap
// serialises across the writer threads; zlib's deflate (libz-mingw-w64-dev) writes into one buffer of
// the bound's size.
#include "ImageFile.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
unsigned char* DeflateWithZlib(unsigned char* pData, int nLength, int* pnCompressedLength, int nLevel)
{
    uLongf nCompressedLength = compressBound(static_cast<uLong>(nLength));
    unsigned char* pCompressed = static_cast<unsigned char*>(std::malloc(nCompressedLength));
    if (pCompressed && compress2(pCompressed, &nCompressedLength, pData, static_cast<uLong>(nLength), nLevel) == Z_OK)
    {
        *pnCompressedLength = static_cast<int>(nCompressedLength);
        return pCompressed;
    }
    std::free(pCompressed);
    return nullptr;
}

// Sub: the cheapest filter that still helps the deflate on smooth pictures; stb's default tries all
// five on every row.
const int kPngFilter = 1;
} // namespace

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_ZLIB_COMPRESS DeflateWithZlib
#include <stb_image.h>
#include <stb_image_write.h>

bool LoadImageFile(const std::string& sPath, RgbaImage& image, std::string* pReason)
{
    std::FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (!pFile)
    {
        if (pReason)
            *pReason = std::string("it cannot be opened: ") + std::strerror(errno);
        return false;
    }
    int nWidth = 0;
    int nHeight = 0;
    int nChannels = 0;
    unsigned char* pPixels = stbi_load_from_file(pFile, &nWidth, &nHeight, &nChannels, 4);
    std::fclose(pFile);
    if (!pPixels)
    {
        if (pReason)
            *pReason = std::string("it is no PNG or JPEG that can be decoded (") + stbi_failure_reason() + ")";
        return false;
    }
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.pixels.assign(pPixels, pPixels + static_cast<size_t>(nWidth) * nHeight * 4);
    stbi_image_free(pPixels);
    return true;
}

void SetPngCompression(int nLevel)
{
    stbi_write_png_compression_level = nLevel;
    stbi_write_force_png_filter = kPngFilter;
}

bool WritePngFile(const std::string& sPath, const RgbaImage& image)
{
    return stbi_write_png(sPath.c_str(), image.nWidth, image.nHeight, 4, image.pixels.data(), image.nWidth * 4) != 0;
}
