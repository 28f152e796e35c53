// An image in memory as the host reads and writes it: rows top to bottom, four bytes per pixel in the
// order red, green, blue, alpha.
#pragma once

#include <vector>

struct RgbaImage
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<unsigned char> pixels;
};
