// Parsing the example host's options; a later occurrence of an option overrides an earlier one, so a
// script can pass defaults and still let its caller's arguments through.
#include "HostOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const int kMaxClips = 16;
const int kMaxSide = 8192;

bool ReadInt(const char* pszText, int nMin, int nMax, int& nValue)
{
    char* pEnd = nullptr;
    const long n = std::strtol(pszText, &pEnd, 10);
    if (pEnd == pszText || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    nValue = static_cast<int>(n);
    return true;
}

bool ReadSize(const char* pszText, int& nWidth, int& nHeight)
{
    const char* pszBy = std::strchr(pszText, 'x');
    if (!pszBy)
        return false;
    const std::string sWidth(pszText, pszBy);
    return ReadInt(sWidth.c_str(), 1, kMaxSide, nWidth) && ReadInt(pszBy + 1, 1, kMaxSide, nHeight);
}
} // namespace

void HostOptions::PrintUsage()
{
    std::fputs("usage: example_host [--input IMAGE] [--size WxH] [--frames N] [--clips N] [--out DIR] [--plugins DIR]\n"
               "  Runs GaussianBlur then ColourGrade over N frames (default 60) of N clips (default 3) at once,\n"
               "  each clip on its own thread, and writes DIR/clipK/frame_NNN.png (default DIR: out) and\n"
               "  DIR/frames.csv. IMAGE is a PNG or JPEG; without it a WxH test card (default 480x270) is used.\n"
               "  The effect DLLs are loaded from --plugins (default: the host's folder).\n",
               stderr);
}

bool HostOptions::Parse(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string sOption = argv[i];
        const char* pszValue = i + 1 < argc ? argv[i + 1] : nullptr;
        bool bOk = pszValue != nullptr;
        if (bOk && sOption == "--input")
            sInput = pszValue;
        else if (bOk && sOption == "--size")
            bOk = ReadSize(pszValue, nCardWidth, nCardHeight);
        else if (bOk && sOption == "--frames")
            bOk = ReadInt(pszValue, 1, 100000, nFrames);
        else if (bOk && sOption == "--clips")
            bOk = ReadInt(pszValue, 1, kMaxClips, nClips);
        else if (bOk && sOption == "--out")
            sOutput = pszValue;
        else if (bOk && sOption == "--plugins")
            sPlugins = pszValue;
        else
            bOk = false;
        if (!bOk)
        {
            std::fprintf(stderr, "example_host: bad option %s%s%s\n", sOption.c_str(), pszValue ? " " : "",
                         pszValue ? pszValue : "");
            return false;
        }
        ++i;
    }
    return true;
}
