// Image files through stb: PNG or JPEG (anything stb_image reads) in, PNG out.
#pragma once

#include "RgbaImage.h"

#include <string>

// False, with the image left as it was, when the file cannot be read or decoded.
bool LoadImageFile(const std::string& sPath, RgbaImage& image);

bool WritePngFile(const std::string& sPath, const RgbaImage& image);
