// Driving the example host: its help, a rerun into the same folder, the PNG levels and --no-write.
#include "FrameTable.h"
#include "HostOutput.h"
#include "ImageFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const std::string kPluginFolder = EXAMPLE_PLUGIN_DIR;
const std::string kWorkFolder = "host_run_test";

std::vector<std::string> Arguments(const std::string& sOutput, int nFrames, int nClips, std::vector<std::string> more = {})
{
    std::vector<std::string> arguments = {"--size",   "40x30", "--frames", std::to_string(nFrames), "--clips",
                                          std::to_string(nClips), "--plugins", kPluginFolder, "--out", sOutput};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

std::string Frame(const std::string& sOutput, int nClip, int nFrame)
{
    char szName[48];
    std::snprintf(szName, sizeof(szName), "/clip%d/frame_%03d.png", nClip, nFrame);
    return sOutput + szName;
}

class HostRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(kWorkFolder);
        std::filesystem::create_directories(kWorkFolder);
    }
};
} // namespace

TEST_F(HostRunTest, HelpStatesTheLimitsAndExitsZero)
{
    for (const char* pszOption : {"-h", "--help"})
    {
        SCOPED_TRACE(pszOption);
        std::string sOutput;
        EXPECT_EQ(RunExampleHost({pszOption}, &sOutput), 0);
        EXPECT_EQ(CountOf(sOutput, "usage: example_host"), 1) << sOutput;
        EXPECT_EQ(CountOf(sOutput, "at most 16"), 1) << sOutput;
    }
}

// Without --effects the host runs its default chain from its own folder (where the example plug-ins'
// build puts them), unless --plugins names a folder, whose every effect runs in file-name order.
TEST_F(HostRunTest, TheChainIsTheDefaultOneOrEveryEffectOfTheFolderGiven)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const struct
    {
        std::vector<std::string> arguments;
        std::string sChain;
    } cases[] = {
        {{}, "effects: GaussianBlur, ColourGrade (the default chain)"},
        {{"--plugins", kPluginFolder}, "effects: ColourGrade, GaussianBlur (every effect of " + kPluginFolder},
        {{"--plugins", kPluginFolder, "--effects", "ColourGrade"}, "effects: ColourGrade (--effects)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sChain);
        std::vector<std::string> arguments = {"--size", "40x30", "--frames", "1", "--clips", "1", "--no-write", "--out",
                                              kWorkFolder + "/out"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string sLog;
        EXPECT_EQ(RunExampleHost(arguments, &sLog), 0) << sLog;
        EXPECT_EQ(CountOf(sLog, c.sChain), 1) << sLog;
    }
}

TEST_F(HostRunTest, ARerunIntoTheSameFolderLeavesNoStaleFramesAndNothingElseGoes)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const std::string sOutput = kWorkFolder + "/out";
    std::string sLog;
    ASSERT_EQ(RunExampleHost(Arguments(sOutput, 3, 3), &sLog), 0) << sLog;
    std::ofstream(sOutput + "/notes.txt") << "not the host's";
    std::ofstream(sOutput + "/clip2/notes.txt") << "not the host's";
    ASSERT_EQ(RunExampleHost(Arguments(sOutput, 2, 2), &sLog), 0) << sLog;
    EXPECT_TRUE(std::filesystem::exists(Frame(sOutput, 1, 1)));
    EXPECT_FALSE(std::filesystem::exists(Frame(sOutput, 1, 2)));
    EXPECT_FALSE(std::filesystem::exists(Frame(sOutput, 2, 0)));
    EXPECT_TRUE(std::filesystem::exists(sOutput + "/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(sOutput + "/clip2/notes.txt"));
}

TEST_F(HostRunTest, EveryPngLevelDecodesToTheSamePixels)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    std::vector<RgbaImage> firstFrames;
    for (int nLevel : {0, 1, 9})
    {
        SCOPED_TRACE(nLevel);
        const std::string sOutput = kWorkFolder + "/level" + std::to_string(nLevel);
        std::string sLog;
        ASSERT_EQ(RunExampleHost(Arguments(sOutput, 2, 1, {"--png-level", std::to_string(nLevel)}), &sLog), 0) << sLog;
        EXPECT_EQ(CountOf(sLog, "written at level " + std::to_string(nLevel)), 1) << sLog;
        RgbaImage frame;
        ASSERT_TRUE(LoadImageFile(Frame(sOutput, 0, 1), frame));
        firstFrames.push_back(frame);
    }
    for (const RgbaImage& frame : firstFrames)
        EXPECT_TRUE(frame.pixels == firstFrames.front().pixels);
}

// A held value takes the place of the host's own animation, a ramp runs from its first value at the
// first frame to its last at the last, and an int parameter's ramp is rounded to whole numbers.
TEST_F(HostRunTest, ParametersAreHeldOrRampedOverEachClip)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const std::string sOutput = kWorkFolder + "/out";
    std::string sLog;
    ASSERT_EQ(RunExampleHost(Arguments(sOutput, 4, 2,
                                       {"--effects", "GaussianBlur,ColourGrade", "--param", "GaussianBlur.sigma=3",
                                        "--param", "GaussianBlur.radius=0:5", "--param", "ColourGrade.vignette=0:1"}),
                             &sLog),
              0)
        << sLog;
    std::vector<FrameRow> rows;
    ASSERT_TRUE(ReadFrameTable(sOutput + "/frames.csv", rows));
    ASSERT_EQ(rows.size(), 8u);
    const int anRadius[] = {0, 2, 3, 5};
    for (const FrameRow& row : rows)
    {
        SCOPED_TRACE("clip " + std::to_string(row.nClip) + " frame " + std::to_string(row.nFrame));
        EXPECT_EQ(row.blur.fSigma, 3.0f);
        EXPECT_EQ(row.blur.nRadius, anRadius[row.nFrame]);
        EXPECT_FLOAT_EQ(row.grade.fVignette, row.nFrame / 3.0f);
    }
}

TEST_F(HostRunTest, NoWriteRendersEveryFrameAndWritesNone)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const std::string sOutput = kWorkFolder + "/out";
    std::string sLog;
    ASSERT_EQ(RunExampleHost(Arguments(sOutput, 3, 2, {"--no-write"}), &sLog), 0) << sLog;
    EXPECT_EQ(CountOf(sLog, ": 3/3 frames"), 2) << sLog;
    EXPECT_EQ(CountOf(sLog, "no PNG files written"), 1) << sLog;
    EXPECT_FALSE(std::filesystem::exists(Frame(sOutput, 0, 0)));
    EXPECT_TRUE(std::filesystem::exists(sOutput + "/frames.csv"));
}
