// The one translation unit that compiles stb_image and stb_image_write (Debian's libstb-dev headers).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "ImageFile.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

bool LoadImageFile(const std::string& sPath, RgbaImage& image)
{
    int nWidth = 0;
    int nHeight = 0;
    int nChannels = 0;
    unsigned char* pPixels = stbi_load(sPath.c_str(), &nWidth, &nHeight, &nChannels, 4);
    if (!pPixels)
        return false;
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.pixels.assign(pPixels, pPixels + static_cast<size_t>(nWidth) * nHeight * 4);
    stbi_image_free(pPixels);
    return true;
}

bool WritePngFile(const std::string& sPath, const RgbaImage& image)
{
    return stbi_write_png(sPath.c_str(), image.nWidth, image.nHeight, 4, image.pixels.data(), image.nWidth * 4) != 0;
}
