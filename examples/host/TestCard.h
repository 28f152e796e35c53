// The picture the host runs on when no image file is given: a hue sweep darkening downwards, with a
// checkerboard, colour bars and a bright ring, so that blur, grade and vignette all show.
#pragma once

#include "RgbaImage.h"

RgbaImage MakeTestCard(int nWidth, int nHeight);
