// The checks before a run.
#include "RunLimits.h"

#include "HostText.h"

#include "PngWriterPool.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace
{
// Per clip, the host holds the source in the textures' order and the frame read back; the source, the
// test card and the frames queued for the PNG writers or being written are held once.
const int kHostImagesPerClip = 2;
const int kSharedImages = 2 + PngWriterPool::kQueuedFrames + PngWriterPool::kThreads;
// Per clip in the driver: the source texture, and per effect its output and one float (16 bytes per
// pixel) intermediate.
const int kTextureBytesPerPixelPerEffect = 4 + 16;
const int kSourceTextureBytesPerPixel = 4;
// Code, stacks, the driver's own heaps and the budget's slack.
const unsigned long long kReserveBytes = 256ull << 20;

unsigned long long Megabytes(unsigned long long nBytes)
{
    return nBytes >> 20;
}
} // namespace

std::string CheckOutputFolder(const std::string& sOutput)
{
    if (sOutput.empty())
        return "--out needs a folder; an empty one is refused";
    const std::filesystem::path folder = std::filesystem::path(sOutput).lexically_normal();
    if (folder == folder.root_path())
        return "--out " + sOutput + " is the root of a file system; give a folder of its own";
    return "";
}

std::string CheckPictureSize(int nWidth, int nHeight, int nMaxTextureSize)
{
    if (nWidth <= nMaxTextureSize && nHeight <= nMaxTextureSize)
        return "";
    return "the picture is " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
           ", larger than the driver's largest texture (" + std::to_string(nMaxTextureSize) + " pixels a side)";
}

std::string CheckMemory(int nWidth, int nHeight, int nClips, int nEffects)
{
    const unsigned long long nPixels = static_cast<unsigned long long>(nWidth) * nHeight;
    const unsigned long long nHost = nPixels * 4 * (kSharedImages + kHostImagesPerClip * nClips);
    const unsigned long long nDriver =
        nPixels * nClips * (kSourceTextureBytesPerPixel + kTextureBytesPerPixelPerEffect * nEffects);
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return "";
    const unsigned long long nFree = std::min(status.ullAvailVirtual, status.ullAvailPhys + status.ullAvailPageFile);
    if (nHost + nDriver + kReserveBytes <= nFree)
        return "";
    return "the run needs about " + std::to_string(Megabytes(nHost + nDriver + kReserveBytes)) + " MB (" +
           Counted(nClips, "clip") + " of " + std::to_string(nWidth) + "x" + std::to_string(nHeight) + " through " +
           Counted(nEffects, "effect") + "), and the process has " + std::to_string(Megabytes(nFree)) +
           " MB free; use fewer clips or a smaller picture";
}
