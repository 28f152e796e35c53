// Parsing the example host's options; a later occurrence of an option overrides an earlier one, so a
// script can pass defaults and still let its caller's arguments through.
#include "HostOptions.h"

#include "PngWriterPool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Turns the command line into the fields of HostOptions, by three tables of option names and a few
// options handled one by one. Parse goes through the arguments from left to right: a flag sets its
// bool, and for anything else WhatItTakes supplies the description of the value and ReadValue
// stores it. WhatItTakes is also the test for a known option, so one that takes a value must be
// covered there as well as in ReadValue. The limits below feed the checks, the error messages and
// the usage text alike.
const int kMaxClips = 16;
const int kMaxSide = 8192;
const int kMaxFrames = 100000;
const int kMaxStallSeconds = 24 * 60 * 60;
const char* const kDefaultChain[] = {"GaussianBlur", "ColourGrade"};

// Each row ties a spelling to the member it sets, so two spellings can share one, as -h and --help
// do.
const struct
{
    const char* pszName;
    bool HostOptions::*pbValue;
} kFlags[] = {{"-h", &HostOptions::bHelp}, {"--help", &HostOptions::bHelp}, {"--no-write", &HostOptions::bNoWrite},
                {"--log", &HostOptions::bLog},
                {"--list-effects", &HostOptions::bListEffects}};

// Both bounds are inclusive; ReadValue checks against them and WhatItTakes words its message from
// them.
const struct
{
    const char* pszName;
    int nMin;
    int nMax;
    int HostOptions::*pnValue;
} kNumbers[] = {{"--frames", 1, kMaxFrames, &HostOptions::nFrames},
                {"--clips", 1, kMaxClips, &HostOptions::nClips},
                {"--png-level", 0, 9, &HostOptions::nPngLevel},
                {"--stall-seconds", 1, kMaxStallSeconds, &HostOptions::nStallSeconds}};

// These values are stored as given, an empty one included; nothing here checks that the path
// exists.
const struct
{
    const char* pszName;
    std::string HostOptions::*psValue;
} kTexts[] = {{"--input", &HostOptions::sInput}, {"--out", &HostOptions::sOutput}, {"--plugins", &HostOptions::sPlugins}};

// Accepts the text only if all of it is a number in range, and leaves nValue alone otherwise. An
// empty text stops at its start and "12x" at the x, so both fail; a number too large for long is
// clamped by strtol and then fails the range check.
bool ReadInt(const char* pszText, int nMin, int nMax, int& nValue)
{
    char* pEnd = nullptr;
    const long n = std::strtol(pszText, &pEnd, 10);
    if (pEnd == pszText || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    nValue = static_cast<int>(n);
    return true;
}

// Splits at the first x: "480x270" gives 480 and 270, while "480x270x2" leaves "270x2" for the
// height, which ReadInt refuses. A bad height leaves the new width already stored.
bool ReadSize(const char* pszText, int& nWidth, int& nHeight)
{
    const char* pszBy = std::strchr(pszText, 'x');
    if (!pszBy)
        return false;
    const std::string sWidth(pszText, pszBy);
    return ReadInt(sWidth.c_str(), 1, kMaxSide, nWidth) && ReadInt(pszBy + 1, 1, kMaxSide, nHeight);
}

// Empty items are dropped, so "A,,B," gives A and B, and "," gives an empty list.
std::vector<std::string> SplitList(const std::string& sList)
{
    std::vector<std::string> items;
    for (size_t nStart = 0; nStart <= sList.size();)
    {
        // With no comma left, find gives npos and min turns it into the length; nStart then passes
        // the length and the loop ends.
        const size_t nComma = std::min(sList.find(',', nStart), sList.size());
        if (nComma > nStart)
            items.push_back(sList.substr(nStart, nComma - nStart));
        nStart = nComma + 1;
    }
    return items;
}

// "GaussianBlur,ColourGrade"
std::string DefaultChainText()
{
    std::string sChain;
    for (const char* pszName : kDefaultChain)
        sChain += (sChain.empty() ? "" : ",") + std::string(pszName);
    return sChain;
}

std::string WholeNumber(int nMin, int nMax)
{
    return "a whole number from " + std::to_string(nMin) + " to " + std::to_string(nMax);
}

// What an option that takes a value takes, for its messages; empty for an unknown option.
std::string WhatItTakes(const std::string& sOption)
{
    for (const auto& number : kNumbers)
        if (sOption == number.pszName)
            return WholeNumber(number.nMin, number.nMax);
    for (const auto& text : kTexts)
        if (sOption == text.pszName)
            return sOption == "--input" ? "an image file" : "a folder";
    if (sOption == "--size")
        return "WIDTHxHEIGHT, each side " + WholeNumber(1, kMaxSide);
    if (sOption == "--effects")
        return "one or more effect names, A,B,...; without --effects the host runs its default chain";
    if (sOption == "--param")
        return "EFFECT.NAME=V or EFFECT.NAME=V:V2";
    return "";
}
} // namespace

void HostOptions::PrintUsage(std::FILE* pStream)
{
    // The arguments at the end must stay in the order of the conversions in the text: frames,
    // clips, side, chain, threads, stall seconds.
    std::fprintf(pStream,
                 "usage: example_host [--input IMAGE] [--size WxH] [--frames N] [--clips N] [--out DIR]\n"
                 "                    [--plugins DIR] [--effects A,B,...] [--param EFFECT.NAME=V[:V2]]...\n"
                 "                    [--png-level 0-9] [--no-write] [--stall-seconds N] [--log] [--list-effects]\n"
                 "                    [-h|--help]\n"
                 "  Runs a chain of effects over N frames (default 60, at most %d) of N clips (default 3, at most %d)\n"
                 "  at once, each clip on its own thread, and writes DIR/clipK/frame_NNN.png (default DIR: out),\n"
                 "  DIR/source.png and DIR/frames.csv; frames of an earlier run in DIR are removed first.\n"
                 "  IMAGE is a PNG or JPEG; without it a WxH test card (default 480x270, each side 1 to %d) is used.\n"
                 "  The picture must fit the driver's largest texture, and the run the process's free memory.\n"
                 "  --plugins: the folder of the effect DLLs (default: the host's folder). --effects: the effects to\n"
                 "  apply, in order, each a DLL of that folder without .dll or a path to a DLL (default: %s,\n"
                 "  or with --plugins every effect of its folder, in the order of their file names). --param: a\n"
                 "  parameter's value, held over the clip (V) or going from V at its first frame to V2 at its last;\n"
                 "  repeatable. --list-effects: every effect of the folder (or those of --effects) with its\n"
                 "  parameters, their types, defaults and ranges, and no run.\n"
                 "  --png-level: zlib's level for the PNG files (0 stored, 1 fastest and the default, 9 smallest),\n"
                 "  written on %d threads beside the clips. --no-write: render and read back, write no frames.\n"
                 "  --stall-seconds: a clip that does no frame for N s (default 60, 1 to %d) is reported with what it\n"
                 "  is doing, and the host writes what the run has and ends (exit status 3); Ctrl-C ends the run\n"
                 "  within a second, writing what it has (exit status 130).\n"
                 "  --log: Warden.dll's diagnostic log and timeline on for this run (the registry switches are put\n"
                 "  back as they were once the DLL is loaded); the host says where the files are.\n",
                 kMaxFrames, kMaxClips, kMaxSide, DefaultChainText().c_str(), PngWriterPool::kThreads, kMaxStallSeconds);
}

// The result is empty when --plugins came without --effects; by the usage text that means every
// effect of the folder, so callers must not take it for a chain of none.
std::vector<std::string> HostOptions::ChainNames() const
{
    if (!effects.empty() || !sPlugins.empty())
        return effects;
    return std::vector<std::string>(std::begin(kDefaultChain), std::end(kDefaultChain));
}

// sError must be empty on entry, since any text in it after an option with a value counts as a
// failure. Options read before the failing one keep their new values.
bool HostOptions::Parse(int argc, char** argv, std::string& sError)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string sOption = argv[i];
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&](const auto& candidate) { return sOption == candidate.pszName; });
        if (flag != std::end(kFlags))
        {
            this->*flag->pbValue = true;
            continue;
        }
        // Looked up before the check for a following argument, so an unknown option in last place
        // is reported as unknown, not as lacking a value.
        const std::string sTakes = WhatItTakes(sOption);
        // The last condition moves i on to the value, so argv[i] in its message is the value,
        // shown as "" when empty. The next argument is taken whatever it looks like: "--out --log"
        // names a folder "--log".
        if (sTakes.empty())
            sError = "unknown option " + sOption;
        else if (i + 1 == argc)
            sError = sOption + " needs a value: " + sTakes;
        else if (!ReadValue(sOption, argv[++i]))
            sError = sOption + " " + (*argv[i] ? argv[i] : "\"\"") + ": give " + sTakes;
        if (!sError.empty())
            return false;
    }
    return true;
}

// Expects an option that WhatItTakes knows; whatever matches none of the tests is treated as
// --param.
bool HostOptions::ReadValue(const std::string& sOption, const char* pszValue)
{
    for (const auto& number : kNumbers)
        if (sOption == number.pszName)
            return ReadInt(pszValue, number.nMin, number.nMax, this->*number.pnValue);
    for (const auto& text : kTexts)
        if (sOption == text.pszName)
        {
            this->*text.psValue = pszValue;
            return true;
        }
    if (sOption == "--size")
        return ReadSize(pszValue, nCardWidth, nCardHeight);
    if (sOption == "--effects")
    {
        // Replaces the list of an earlier --effects; a value without a single name is refused.
        effects = SplitList(pszValue);
        return !effects.empty();
    }
    // Each --param is added to the earlier ones, in order, and its text is kept without a check of
    // its form.
    settings.push_back(pszValue);
    return true;
}
