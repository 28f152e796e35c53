// Pixel-format codes: how a caller describes the pixels of a texture it asks for, uploads or reads
// back. The slots take them as int; codes 2 and 5 are not used.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

enum PixelFormatCode
{
    PF_BGRA8 = 0,       // 8-bit BGRA, 4 bytes per pixel
    PF_BGRA8_ALT = 1,   // uploaded and stored as PF_BGRA8
    PF_BGRA32F = 3,     // 32-bit float BGRA, 16 bytes per pixel
    PF_BGRA32F_ALT = 4, // uploaded and stored as PF_BGRA32F
    PF_R8 = 6,          // one 8-bit channel
    PF_R32F = 7,        // one 32-bit float channel
    PF_BGRA16 = 8,      // 16-bit float BGRA, 8 bytes per pixel; needs ARB_half_float_pixel
    PF_BGRA16_ALT = 9   // stored and read back as PF_BGRA16, but IGLTexture::SetData refuses it
};

#endif // __cplusplus
