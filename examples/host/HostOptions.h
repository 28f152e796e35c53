// The example host's command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct HostOptions
{
    std::string sInput;   // image file; empty: the generated test card
    int nCardWidth = 480; // size of the test card
    int nCardHeight = 270;
    int nFrames = 60;
    int nClips = 3;
    std::string sOutput = "out";
    std::string sPlugins;              // folder of the effect DLLs; empty: the host's own
    std::vector<std::string> effects;  // --effects, in order; empty: see ChainNames
    std::vector<std::string> settings; // --param, in order: "Effect.parameter=V" or "...=A:B"
    int nPngLevel = 1;                 // zlib's level for the PNG files
    int nStallSeconds = 60;            // a clip that does no frame for this long stalled
    bool bNoWrite = false;             // render and read back, write no frames
    bool bLog = false;                 // the library's diagnostic log and timeline on for the run
    bool bListEffects = false;         // list the effects and their parameters instead of a run
    bool bHelp = false;

    // False, with the reason in sError (the option, its value and what it takes), for an unknown
    // option, a missing value or one out of range.
    bool Parse(int argc, char** argv, std::string& sError);
    static void PrintUsage(std::FILE* pStream);

    // The effects to load, in order: --effects; without it, the default chain (GaussianBlur then
    // ColourGrade from the host's folder) unless --plugins names a folder, whose every effect then
    // runs (no names).
    std::vector<std::string> ChainNames() const;

private:
    bool ReadValue(const std::string& sOption, const char* pszValue);
};
