// Image files through stb: PNG or JPEG (anything stb_image reads) in, PNG out, deflated by zlib.
#pragma once

#include "RgbaImage.h"

#include <string>

// False, with the image left as it was and the reason in *pReason, when the file cannot be read or
// decoded.
bool LoadImageFile(const std::string& sPath, RgbaImage& image, std::string* pReason = nullptr);

// zlib's level (0: stored, 1: fastest, 9: smallest) and one fixed row filter for every PNG written
// afterwards; call before any thread writes.
void SetPngCompression(int nLevel);

bool WritePngFile(const std::string& sPath, const RgbaImage& image);
