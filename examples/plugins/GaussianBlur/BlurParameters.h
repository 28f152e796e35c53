// Parameters of the GaussianBlur effect: a separable blur, across then down, with the weights
// exp(-i*i / (2 sigma^2)) for i in [-radius, radius], normalised to sum to one; samples beyond an
// edge repeat the edge pixel. A radius of 0 takes three sigma, rounded up, at most BLUR_MAX_RADIUS.
#pragma once

#include <algorithm>
#include <cmath>

struct BlurParameters
{
    float fSigma; // above 0
    int nRadius;  // 0 .. BLUR_MAX_RADIUS
};

const int BLUR_MAX_RADIUS = 32;

// The taps on each side of a pixel that the blur samples.
inline int BlurTaps(const BlurParameters& blur)
{
    return blur.nRadius > 0 ? blur.nRadius : std::min(BLUR_MAX_RADIUS, static_cast<int>(std::ceil(3.0f * blur.fSigma)));
}
