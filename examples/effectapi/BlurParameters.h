// Parameters of the GaussianBlur effect: a separable blur, across then down, with the weights
// exp(-i*i / (2 sigma^2)) for i in [-nRadius, nRadius], normalised to sum to one; samples beyond an
// edge repeat the edge pixel.
#pragma once

struct BlurParameters
{
    float fSigma; // above 0
    int nRadius;  // 0 .. BLUR_MAX_RADIUS
};

const int BLUR_MAX_RADIUS = 32;
