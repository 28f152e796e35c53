// The example host's command line.
#pragma once

#include <string>

struct HostOptions
{
    std::string sInput;   // image file; empty: the generated test card
    int nCardWidth = 480; // size of the test card
    int nCardHeight = 270;
    int nFrames = 60;
    int nClips = 3;
    std::string sOutput = "out";
    std::string sPlugins; // folder of the effect DLLs; empty: the host's own

    // False, with a message on stderr, for an unknown option or a value out of range.
    bool Parse(int argc, char** argv);
    static void PrintUsage();
};
