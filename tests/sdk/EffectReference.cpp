// The CPU reference of the example effects.
#include "EffectReference.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Channel values of a whole image as doubles in [0, 1], four per pixel.
struct Plane
{
    int nWidth;
    int nHeight;
    std::vector<double> values;

    // Rows are stored one after another with the four channels side by side: in a plane 64 wide,
    // At(2, 1, 3) is index (64 + 2) * 4 + 3 = 267.
    double At(int x, int y, int c) const { return values[(static_cast<size_t>(y) * nWidth + x) * 4 + c]; }
    double& At(int x, int y, int c) { return values[(static_cast<size_t>(y) * nWidth + x) * 4 + c]; }
};

Plane ToPlane(const RgbaImage& image)
{
    Plane plane{image.nWidth, image.nHeight, std::vector<double>(image.pixels.size())};
    for (size_t i = 0; i < image.pixels.size(); ++i)
        plane.values[i] = image.pixels[i] / 255.0;
    return plane;
}

// GL's conversion of a normalised value to a byte: clamped, scaled and rounded to nearest.
RgbaImage ToImage(const Plane& plane)
{
    RgbaImage image;
    image.nWidth = plane.nWidth;
    image.nHeight = plane.nHeight;
    image.pixels.resize(plane.values.size());
    // The clamp has to come before the cast, since grading can leave values below 0 or above 1. A
    // value of 0.5 becomes floor(127.5 + 0.5) = 128.
    for (size_t i = 0; i < plane.values.size(); ++i)
        image.pixels[i] = static_cast<unsigned char>(std::floor(std::clamp(plane.values[i], 0.0, 1.0) * 255.0 + 0.5));
    return image;
}

// One pass along (dx, dy); samples past an edge repeat the edge pixel.
Plane BlurPass(const Plane& source, const BlurParameters& blur, int dx, int dy)
{
    const double fSpread = 2.0 * blur.fSigma * blur.fSigma;
    const int nTaps = BlurTaps(blur);
    // Starts at zero because the taps are summed straight into it.
    Plane result{source.nWidth, source.nHeight, std::vector<double>(source.values.size(), 0.0)};
    for (int y = 0; y < source.nHeight; ++y)
        for (int x = 0; x < source.nWidth; ++x)
        {
            double fTotal = 0.0;
            for (int i = -nTaps; i <= nTaps; ++i)
            {
                // The Gaussian's constant factor is left out, as the division by fTotal cancels
                // it. With sigma 1 the weights run 1, 0.607, 0.135 outwards from the centre.
                const double fWeight = std::exp(-static_cast<double>(i * i) / fSpread);
                const int sx = std::clamp(x + i * dx, 0, source.nWidth - 1);
                const int sy = std::clamp(y + i * dy, 0, source.nHeight - 1);
                for (int c = 0; c < 4; ++c)
                    result.At(x, y, c) += fWeight * source.At(sx, sy, c);
                fTotal += fWeight;
            }
            // Dividing by the sum of the weights keeps a flat area at its own value, however few
            // taps are taken.
            for (int c = 0; c < 4; ++c)
                result.At(x, y, c) /= fTotal;
        }
    return result;
}

// 0 up to fEdge0, 1 from fEdge1 on and an S-curve between. The edges must differ, as their
// distance is the divisor. With edges 0.3 and 1.0, f = 0.65 gives t = 0.5 and a result of 0.5.
double SmoothStep(double fEdge0, double fEdge1, double f)
{
    const double t = std::clamp((f - fEdge0) / (fEdge1 - fEdge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The vignette's factor at the centre of pixel (x, y).
double VignetteAt(int x, int y, int nWidth, int nHeight, double fVignette)
{
    const double fAspect = static_cast<double>(nWidth) / nHeight;
    const double u = (x + 0.5) / nWidth - 0.5;
    const double v = (y + 0.5) / nHeight - 0.5;
    // Distance from the centre relative to a corner's, so r is 1 at the corners whatever the
    // picture's shape. Scaling u by the aspect keeps the falloff circular in pixels.
    const double r = std::hypot(u * fAspect, v) / std::hypot(0.5 * fAspect, 0.5);
    return 1.0 - fVignette * SmoothStep(0.3, 1.0, r);
}

// Works in place on three adjacent doubles; alpha is not touched. Nothing is clamped between the
// steps, so a value pushed past 1 by the exposure can still come back through a lower contrast.
void GradePixel(double* pRgb, const GradeParameters& grade, double fVignette)
{
    const double fGain = std::exp2(grade.fExposure);
    for (int c = 0; c < 3; ++c)
        pRgb[c] = (pRgb[c] * fGain - 0.5) * grade.fContrast + 0.5;
    // Taken after exposure and contrast, and before the loop below overwrites the channels it
    // reads. The weights add up to 1, so saturation leaves a grey pixel unchanged.
    const double fLuma = 0.2126 * pRgb[0] + 0.7152 * pRgb[1] + 0.0722 * pRgb[2];
    for (int c = 0; c < 3; ++c)
        pRgb[c] = (fLuma + (pRgb[c] - fLuma) * grade.fSaturation) * grade.afTint[c] * fVignette;
}
} // namespace

RgbaImage ReferenceBlur(const RgbaImage& source, const BlurParameters& blur)
{
    // A two-dimensional Gaussian is the product of two one-dimensional ones, so a row pass
    // followed by a column pass gives the full blur.
    return ToImage(BlurPass(BlurPass(ToPlane(source), blur, 1, 0), blur, 0, 1));
}

RgbaImage ReferenceGrade(const RgbaImage& source, const GradeParameters& grade)
{
    Plane plane = ToPlane(source);
    for (int y = 0; y < plane.nHeight; ++y)
        for (int x = 0; x < plane.nWidth; ++x)
            GradePixel(&plane.At(x, y, 0), grade, VignetteAt(x, y, plane.nWidth, plane.nHeight, grade.fVignette));
    return ToImage(plane);
}
