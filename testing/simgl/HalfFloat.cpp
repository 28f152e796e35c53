// Half-float conversion with rounding to nearest even, as GPUs store 16-bit float texels.
#include "testing/simgl/HalfFloat.h"

#include <cmath>
#include <cstring>

uint16_t HalfFloat::FromFloat(float fValue)
{
    uint32_t nBits;
    std::memcpy(&nBits, &fValue, sizeof(nBits));
    const uint16_t nSign = static_cast<uint16_t>((nBits >> 16) & 0x8000u);
    const uint32_t nAbs = nBits & 0x7FFFFFFFu;
    if (nAbs >= 0x7F800000u) // infinity or NaN
        return static_cast<uint16_t>(nSign | 0x7C00u | (nAbs > 0x7F800000u ? 0x200u : 0u));
    if (nAbs >= 0x477FF000u) // rounds to beyond the largest half
        return static_cast<uint16_t>(nSign | 0x7C00u);
    if (nAbs < 0x38800000u) // below the smallest normal half: denormal or zero
    {
        const float fDenormal = std::ldexp(std::fabs(fValue), 24);
        return static_cast<uint16_t>(nSign | static_cast<uint16_t>(std::nearbyint(fDenormal)));
    }
    const uint32_t nMantissaRound = 0xFFFu + ((nAbs >> 13) & 1u);
    return static_cast<uint16_t>(nSign | ((nAbs - 0x38000000u + nMantissaRound) >> 13));
}

float HalfFloat::ToFloat(uint16_t nHalf)
{
    const int nExponent = (nHalf >> 10) & 0x1F;
    const int nMantissa = nHalf & 0x3FF;
    float fValue;
    if (nExponent == 0)
        fValue = std::ldexp(static_cast<float>(nMantissa), -24);
    else if (nExponent == 31)
        fValue = nMantissa ? NAN : INFINITY;
    else
        fValue = std::ldexp(static_cast<float>(nMantissa | 0x400), nExponent - 25);
    return (nHalf & 0x8000) ? -fValue : fValue;
}
