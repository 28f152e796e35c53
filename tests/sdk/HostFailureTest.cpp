// The example host given bad input, and effects that misbehave (tests/sdk/effects/Troublemaker): each
// is refused or reported with its reason and a non-zero exit, nothing is written where it should not
// be, a faulting effect stops its own clip only, and the cache figures come from the manager, whatever
// the effects do.
#include "FrameTable.h"
#include "HostOutput.h"
#include "support/ScopedDynamicLogValue.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string kPluginFolder = EXAMPLE_PLUGIN_DIR;
const std::string kTroublemaker = std::string(TEST_EFFECT_DIR) + "/Troublemaker.dll";
const std::string kWorkFolder = "host_failure_test";
const std::string kOutputFolder = kWorkFolder + "/out";

std::vector<std::string> SmallRun(std::vector<std::string> arguments)
{
    const std::vector<std::string> small = {"--size", "32x24", "--frames", "4", "--clips", "3", "--plugins", kPluginFolder};
    arguments.insert(arguments.begin(), small.begin(), small.end());
    return arguments;
}

// A copy of Troublemaker that imports a DLL nobody has in place of Warden.dll.
std::string WriteTroublemakerWithMissingImport()
{
    std::ifstream in(kTroublemaker, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t n = bytes.find("Warden.dll"); n != std::string::npos; n = bytes.find("Warden.dll", n + 1))
        bytes.replace(n, 10, "Wardex.dll");
    const std::string sPath = kWorkFolder + "/MissingImport.dll";
    std::ofstream(sPath, std::ios::binary) << bytes;
    return sPath;
}

std::string WithBackslashes(std::string sPath)
{
    std::replace(sPath.begin(), sPath.end(), '/', '\\');
    return sPath;
}

class HostFailureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(kWorkFolder);
        std::filesystem::create_directories(kWorkFolder);
    }
};
} // namespace

TEST_F(HostFailureTest, BadInputIsRefusedWithItsReasonBeforeAnyClipStarts)
{
    const std::string sMissingImport = WriteTroublemakerWithMissingImport();
    const std::string sNotAnImage = kWorkFolder + "/not_an_image.png";
    std::ofstream(sNotAnImage) << "not a picture";
    // Exit status 2 for the run's own settings, 1 for an effect that cannot be had.
    const struct
    {
        const char* pszCase;
        std::vector<std::string> arguments;
        std::string sReason;
        int nExit;
    } cases[] = {
        {"empty output folder", {"--out", ""}, "an empty one is refused", 2},
        {"root output folder", {"--out", "/"}, "is the root of a file system", 2},
        {"more than the memory", {"--size", "8192x8192", "--out", kOutputFolder}, "use fewer clips or a smaller picture", 2},
        {"one clip more than the memory", {"--size", "8192x8192", "--clips", "1", "--out", kOutputFolder},
         "(1 clip of 8192x8192 through 2 effects)", 2},
        {"too many frames", {"--frames", "100001", "--out", kOutputFolder}, "--frames 100001: give a whole number from 1 to 100000", 2},
        {"no clips", {"--clips", "0", "--out", kOutputFolder}, "--clips 0: give a whole number from 1 to 16", 2},
        {"too wide", {"--size", "8193x10", "--out", kOutputFolder}, "each side a whole number from 1 to 8192", 2},
        {"no value", {"--out", kOutputFolder, "--frames"}, "--frames needs a value: a whole number from 1 to 100000", 2},
        {"unknown option", {"--out", kOutputFolder, "--frame", "3"}, "unknown option --frame", 2},
        {"empty effect list", {"--effects", "", "--out", kOutputFolder}, "--effects \"\": give one or more effect names", 2},
        {"missing input", {"--input", kWorkFolder + "/none.png", "--out", kOutputFolder}, "none.png: it cannot be opened", 2},
        {"input not an image", {"--input", sNotAnImage, "--out", kOutputFolder}, "it is no PNG or JPEG that can be decoded", 2},
        {"value out of range", {"--param", "GaussianBlur.sigma=99", "--out", kOutputFolder},
         "GaussianBlur.sigma takes a number from 0.1 to 10", 2},
        {"not a whole number", {"--param", "GaussianBlur.radius=1.5", "--out", kOutputFolder},
         "takes a whole number from 0 to 32", 2},
        {"parameter of no effect", {"--param", "Nothing.at_all=1", "--out", kOutputFolder},
         "no effect of the chain is named Nothing; the chain's effects: ColourGrade, GaussianBlur", 2},
        {"unknown parameter", {"--param", "GaussianBlur.size=1", "--out", kOutputFolder},
         "GaussianBlur has no parameter size; its parameters: sigma, radius", 2},
        {"missing effect", {"--effects", "NoSuchEffect", "--out", kOutputFolder},
         "(there is no such file); the effects in " + kPluginFolder + ": ColourGrade, GaussianBlur", 1},
        {"folder with backslashes", {"--plugins", WithBackslashes(kPluginFolder), "--effects", "NoSuchEffect", "--out", kOutputFolder},
         WithBackslashes(kPluginFolder) + "\\NoSuchEffect.dll cannot be loaded", 1},
        {"missing import", {"--effects", sMissingImport, "--out", kOutputFolder},
         "it imports Wardex.dll, which cannot be found", 1},
        {"two effects of one name", {"--effects", "GaussianBlur,ColourGrade,GaussianBlur", "--out", kOutputFolder},
         "are both effects named GaussianBlur", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        std::string sOutput;
        EXPECT_EQ(RunExampleHost(SmallRun(c.arguments), &sOutput), c.nExit);
        EXPECT_EQ(CountOf(sOutput, c.sReason), 1) << sOutput;
        EXPECT_FALSE(std::filesystem::exists(kOutputFolder + "/clip0"));
    }
}

TEST_F(HostFailureTest, ASourcePictureThatCannotBeWrittenIsReported)
{
    // A folder in source.png's place, which a rerun's clean-up leaves alone since it is not empty.
    std::filesystem::create_directories(kOutputFolder + "/source.png/occupied");
    std::string sOutput;
    EXPECT_EQ(RunExampleHost(SmallRun({"--out", kOutputFolder}), &sOutput), 1);
    EXPECT_EQ(CountOf(sOutput, "cannot write " + kOutputFolder + "/source.png"), 1) << sOutput;
}

TEST_F(HostFailureTest, AnEffectThatFailsIsNamedWithItsReason)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const struct
    {
        int nMode;
        std::string sReason;
    } cases[] = {
        {2, "Troublemaker failed: exception: Troublemaker throws on purpose"},
        {3, "Troublemaker failed: Troublemaker fails on purpose"},
        {4, "Troublemaker handed over a 17x24 texture for a 32x24 frame"},
        {7, "Troublemaker failed: no pass drew into the output texture it handed over"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nMode);
        std::string sOutput;
        EXPECT_EQ(RunExampleHost(SmallRun({"--effects", "GaussianBlur," + kTroublemaker, "--param",
                                           "Troublemaker.mode=" + std::to_string(c.nMode), "--out", kOutputFolder}),
                                 &sOutput),
                  1);
        EXPECT_EQ(CountOf(sOutput, c.sReason), 1) << sOutput;
        EXPECT_EQ(CountOf(sOutput, " stopped after "), 1) << sOutput;
    }
}

// Every line of a reason after the first is named after the effect, and the reason's own line breaks
// at its end leave no empty lines.
TEST_F(HostFailureTest, AReasonOfSeveralLinesHasEachLineNamedAfterItsEffect)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    std::string sOutput;
    EXPECT_EQ(RunExampleHost(SmallRun({"--effects", kTroublemaker, "--param", "Troublemaker.mode=3", "--out",
                                       kOutputFolder}),
                             &sOutput),
              1);
    EXPECT_EQ(CountOf(sOutput, "Troublemaker failed: Troublemaker fails on purpose\r\n"
                               "    Troublemaker: and says why on a second line\r\n"),
              1)
        << sOutput;
}

// An effect that does not return: its clip is reported once it has done no frame for the stall time,
// with the effect named, the other clips stop, and the host writes what the run has and ends with
// exit status 3, the stuck thread still running.
TEST_F(HostFailureTest, AStalledEffectIsReportedAndTheRunWritesWhatItHas)
{
    const int kFrames = 4;
    std::string sOutput;
    EXPECT_EQ(RunExampleHost(SmallRun({"--effects", kTroublemaker, "--param", "Troublemaker.mode=9", "--param",
                                       "Troublemaker.on_call=5", "--stall-seconds", "2", "--out", kOutputFolder}),
                             &sOutput),
              3);
    EXPECT_EQ(CountOf(sOutput, "has done no frame for 2 s: it is in Troublemaker's RenderEffect (frame "), 1) << sOutput;
    EXPECT_EQ(CountOf(sOutput, "cannot be stopped safely"), 1) << sOutput;
    std::vector<std::map<std::string, std::string>> rows;
    ASSERT_TRUE(ReadFrameColumns(kOutputFolder + "/frames.csv", rows));
    std::map<std::string, int> framesOf;
    for (auto& row : rows)
    {
        ++framesOf[row["clip"]];
        EXPECT_GT(std::atof(row["frame_ms"].c_str()), 0.0);
    }
    // The fifth call is the second frame of one of the three clips.
    int nStalled = 0;
    for (const auto& clip : framesOf)
        if (clip.second < kFrames)
        {
            ++nStalled;
            EXPECT_EQ(CountOf(sOutput, "clip " + clip.first + " stopped after " + std::to_string(clip.second) +
                                           " of 4 frames: still in Troublemaker's RenderEffect"),
                      1)
                << sOutput;
        }
    EXPECT_EQ(nStalled, 1) << sOutput;
    EXPECT_TRUE(std::filesystem::exists(kOutputFolder + "/report.html"));
}

// A run that did no frame says that no PNG file was written.
TEST_F(HostFailureTest, ARunOfNoFramesSaysThatNoFileWasWritten)
{
    std::string sOutput;
    EXPECT_EQ(RunExampleHost(SmallRun({"--clips", "1", "--effects", kTroublemaker, "--param", "Troublemaker.mode=3",
                                       "--out", kOutputFolder}),
                             &sOutput),
              1);
    EXPECT_EQ(CountOf(sOutput, "run: 0 frames in "), 1) << sOutput;
    EXPECT_EQ(CountOf(sOutput, "no PNG files written"), 1) << sOutput;
    EXPECT_EQ(CountOf(sOutput, "written at level"), 0) << sOutput;
}

// --log turns the library's log on for the run alone: a shader's compile log reaches the host's error
// output and the log file the host names, and the switch is afterwards as it was, absent or off.
TEST_F(HostFailureTest, TheLogOptionShowsAShadersCompileLogAndLeavesTheSwitchAsItWas)
{
    const std::string sLogFile = LogsFolderFile("Warden.log");
    for (const char* pszBefore : {"", "no"})
    {
        SCOPED_TRACE(*pszBefore ? pszBefore : "no value");
        std::unique_ptr<ScopedDynamicLogValue> pBefore;
        if (*pszBefore)
            pBefore = std::make_unique<ScopedDynamicLogValue>(pszBefore);
        ASSERT_EQ(SettingValue("DynamicLog"), pszBefore);
        // Each process that logs writes the file afresh.
        std::filesystem::remove(sLogFile);
        std::string sOutput;
        EXPECT_EQ(RunExampleHost(SmallRun({"--log", "--effects", kTroublemaker, "--param", "Troublemaker.mode=6",
                                           "--out", kOutputFolder}),
                                 &sOutput),
                  1);
        EXPECT_EQ(SettingValue("DynamicLog"), pszBefore);
        EXPECT_EQ(CountOf(sOutput, "the library's diagnostic log is on for this run, in " + sLogFile), 1) << sOutput;
        EXPECT_EQ(CountOf(sOutput, "Troublemaker failed: CreateShader failed"), 1) << sOutput;
        EXPECT_GE(CountOf(sOutput, "troublemaker_is_not_declared"), 1) << sOutput;
        std::ifstream logFile(sLogFile, std::ios::binary);
        EXPECT_GE(CountOf(std::string(std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()),
                          "troublemaker_is_not_declared"),
                  1);
        // The log's line breaks leave none of a record's fields on a line without the prefix.
        std::istringstream lines(sOutput);
        int nRecordEnds = 0;
        for (std::string sLine; std::getline(lines, sLine);)
            if (sLine.find("SrcFile = '") != std::string::npos)
            {
                ++nRecordEnds;
                EXPECT_EQ(sLine.rfind("Warden: ", 0), 0u) << sLine;
            }
        EXPECT_GE(nRecordEnds, 1) << sOutput;
    }
}

// A fault inside the effect, named with its code and where in which module it was raised, and an
// exception its C++ runtime ends in abort().
TEST_F(HostFailureTest, AFaultingEffectStopsItsClipAndTheOthersGoOn)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const struct
    {
        int nMode;
        std::string sReason;
        std::string sWhere;
    } cases[] = {
        {1, "Troublemaker faulted: an access violation writing 0x00000000 (exception 0xC0000005 at 0x",
         ", Troublemaker.dll+0x"},
        {8, "Troublemaker faulted: it aborted (an exception escaped it", "or it called abort()"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nMode);
        std::string sOutput;
        EXPECT_EQ(RunExampleHost(SmallRun({"--effects", "GaussianBlur," + kTroublemaker, "--param",
                                           "Troublemaker.mode=" + std::to_string(c.nMode), "--param",
                                           "Troublemaker.on_call=5", "--out", kOutputFolder}),
                                 &sOutput),
                  1);
        EXPECT_EQ(CountOf(sOutput, c.sReason), 1) << sOutput;
        EXPECT_EQ(CountOf(sOutput, c.sWhere), 1) << sOutput;
        EXPECT_EQ(CountOf(sOutput, " stopped after "), 1) << sOutput;
        EXPECT_EQ(CountOf(sOutput, ": 4/4 frames"), 2) << sOutput;
    }
}

// The effect keeps one texture on every call: the cache makes one anew for it each frame, which the
// figures from the manager show whatever the effect says of itself.
TEST_F(HostFailureTest, AnEffectThatKeepsATextureShowsInTheCacheFigures)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    std::string sOutput;
    ASSERT_EQ(RunExampleHost(SmallRun({"--effects", "GaussianBlur,ColourGrade," + kTroublemaker, "--param",
                                       "Troublemaker.mode=5", "--out", kOutputFolder}),
                             &sOutput),
              0)
        << sOutput;
    CacheRow textures;
    ASSERT_TRUE(ReadCacheRow(sOutput, "textures", textures)) << sOutput;
    // Per clip and frame: the source, the blur's two, the grade's, Troublemaker's output and the one kept.
    const int kClips = 3;
    const int kFrames = 4;
    EXPECT_EQ(textures.nMade, kClips * 5 + kClips * kFrames);
    EXPECT_EQ(textures.nReused, kClips * (kFrames - 1) * 5);
    EXPECT_EQ(textures.nMadeAfterFirstFrames, kClips * (kFrames - 1));
    EXPECT_EQ(CountOf(sOutput, "from the second frame on"), 0);
    EXPECT_EQ(CountOf(sOutput, "9 textures were made after the first frames"), 1);
}
