// Parameters of the ColourGrade effect, applied to each pixel's red, green and blue in this order
// (alpha is kept):
//   c = c * 2^fExposure
//   c = (c - 0.5) * fContrast + 0.5
//   c = mix(luma(c), c, fSaturation) * afTint       luma = 0.2126 r + 0.7152 g + 0.0722 b
//   c = c * (1 - fVignette * smoothstep(0.3, 1.0, r))
//   clamped to [0, 1]
// where r is the distance of the pixel's centre from the image's centre, measured in square pixels
// and divided by the corners' distance: the vignette is round, and r is 1 at the corners.
#pragma once

struct GradeParameters
{
    float fExposure;   // stops
    float fContrast;   // 1: unchanged
    float fSaturation; // 0: grey, 1: unchanged
    float afTint[3];   // red, green, blue gains
    float fVignette;   // 0 .. 1: darkening at the corners
};
