// The generated test card.
#include "TestCard.h"

#include <algorithm>
#include <cmath>

namespace
{
// Computes the card pixel by pixel: CardColour picks a colour in floats from the position, Byte
// turns each channel into 8 bits, and MakeTestCard stores them with full alpha. The tests in
// CardColour stand in order of precedence: bars, then ring, then checkerboard, with the hue sweep
// for the rest.
struct Colour
{
    float r, g, b;
};

float Clamp01(float f)
{
    return std::min(1.0f, std::max(0.0f, f));
}

// Full-saturation hue for h in [0, 1).
Colour Hue(float h)
{
    // For h = 0 the terms are 2, 0 and -2, clamped to 1, 0, 0: red.
    return {Clamp01(std::fabs(6.0f * h - 3.0f) - 1.0f), Clamp01(2.0f - std::fabs(6.0f * h - 2.0f)),
            Clamp01(2.0f - std::fabs(6.0f * h - 4.0f))};
}

// The colour of one pixel; u and v run from 0 at the top left to 1, w and h are the card's size.
Colour CardColour(int x, int y, int nWidth, int nHeight)
{
    const float u = (x + 0.5f) / nWidth;
    const float v = (y + 0.5f) / nHeight;
    const int nShort = std::min(nWidth, nHeight);

    if (v < 0.18f)
    {
        static const Colour kBars[] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};
        return kBars[std::min(6, static_cast<int>(u * 7.0f))];
    }
    // Distance from the ring's centre line, negative inside it; a short side of 400 gives a radius
    // of 112 and a band of 10 either way.
    const float fRing = std::hypot(x + 0.5f - nWidth * 0.5f, y + 0.5f - nHeight * 0.55f) - nShort * 0.28f;
    if (std::fabs(fRing) < std::max(1.0f, nShort / 40.0f))
        return {1, 1, 1};
    // The minimum keeps the divisor below from being zero on a tiny card.
    const int nSquare = std::max(2, nShort / 12);
    if (u < 0.3f && v > 0.6f)
    {
        const float f = ((x / nSquare + y / nSquare) % 2) ? 0.95f : 0.05f;
        return {f, f, f};
    }
    const Colour hue = Hue(u);
    const float fShade = 1.0f - 0.65f * v;
    return {hue.r * fShade, hue.g * fShade, hue.b * fShade};
}

unsigned char Byte(float f)
{
    // Adding 0.5 rounds to nearest: 0.5 becomes 128.
    return static_cast<unsigned char>(Clamp01(f) * 255.0f + 0.5f);
}
} // namespace

RgbaImage MakeTestCard(int nWidth, int nHeight)
{
    RgbaImage card;
    card.nWidth = nWidth;
    card.nHeight = nHeight;
    card.pixels.resize(static_cast<size_t>(nWidth) * nHeight * 4);
    unsigned char* pPixel = card.pixels.data();
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x, pPixel += 4)
        {
            const Colour colour = CardColour(x, y, nWidth, nHeight);
            pPixel[0] = Byte(colour.r);
            pPixel[1] = Byte(colour.g);
            pPixel[2] = Byte(colour.b);
            pPixel[3] = 255;
        }
    return card;
}
