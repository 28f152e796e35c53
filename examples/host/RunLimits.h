// What is checked before any clip starts, so that a run that cannot be done is refused with the reason
// instead of failing half-way: each returns the reason, or an empty string when the run may go on.
#pragma once

#include <string>

// The output folder gets frames and has earlier ones removed: never the current folder by omission or
// the root of a drive.
std::string CheckOutputFolder(const std::string& sOutput);

// Every texture of a frame has the picture's size.
std::string CheckPictureSize(int nWidth, int nHeight, int nMaxTextureSize);

// The host's images and the driver's textures share the process's address space: a rough upper bound
// of what the clips hold at once against what is free.
std::string CheckMemory(int nWidth, int nHeight, int nClips, int nEffects);
