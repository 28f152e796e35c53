// Conversion between single-precision floats and the 16-bit floats of ARB_half_float_pixel.
#pragma once

#include <cstdint>

class HalfFloat
{
public:
    static uint16_t FromFloat(float fValue);
    static float ToFloat(uint16_t nHalf);
};
