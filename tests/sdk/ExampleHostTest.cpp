// The example host end to end on real GL: it runs GaussianBlur then ColourGrade (built against the
// installed SDK) over a few frames of three clips at once, two on contexts the manager makes and one
// on the host's own, on a small image given as a file. Every frame it writes must match the CPU
// reference of the two effects for the parameters it reports, and from each clip's second frame on
// the manager's cache must have served every texture and program, by the figures the host reads from
// the manager.
#include "EffectReference.h"
#include "FrameTable.h"
#include "HostOutput.h"
#include "ImageFile.h"
#include "TestCard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const char kPluginFolder[] = EXAMPLE_PLUGIN_DIR;
const std::string kWorkFolder = "example_host_test";
const std::string kInputPath = kWorkFolder + "/input.png";
const std::string kOutputFolder = kWorkFolder + "/out";
const int kWidth = 64;
const int kHeight = 48;
const int kFrames = 4;
const int kClips = 3;

// A frame may differ from the reference by this much in any channel. Mesa's llvmpipe matches it
// exactly, but another GPU works in its own single precision and may round a byte of the blur's
// output the other way; one step there can grow to about three through the grade's gains (exposure,
// contrast, saturation and tint together). Faults move pixels by far more.
const int kTolerance = 3;

// What the frame takes from the manager: the host's source texture, the blur's intermediate and
// output, the grade's output; the blur's and the grade's programs.
const int kTexturesPerFrame = 4;
const int kProgramsPerFrame = 2;

std::string FramePath(int nClip, int nFrame)
{
    char szName[64];
    std::snprintf(szName, sizeof(szName), "/clip%d/frame_%03d.png", nClip, nFrame);
    return kOutputFolder + szName;
}

struct Difference
{
    int nLargest = 0;
    int x = 0;
    int y = 0;
    int nChannel = 0;
};

Difference LargestDifference(const RgbaImage& actual, const RgbaImage& expected)
{
    Difference difference;
    for (size_t i = 0; i < expected.pixels.size(); ++i)
    {
        const int n = std::abs(static_cast<int>(actual.pixels[i]) - static_cast<int>(expected.pixels[i]));
        if (n > difference.nLargest)
        {
            const int nPixel = static_cast<int>(i / 4);
            difference = {n, nPixel % expected.nWidth, nPixel / expected.nWidth, static_cast<int>(i % 4)};
        }
    }
    return difference;
}

class ExampleHostTest : public ::testing::Test
{
protected:
    // One run of the host serves every case.
    static void SetUpTestSuite()
    {
        if (!DriverRunsTheExamples())
            return;
        std::filesystem::remove_all(kWorkFolder);
        std::filesystem::create_directories(kWorkFolder);
        s_input = MakeTestCard(kWidth, kHeight);
        ASSERT_TRUE(WritePngFile(kInputPath, s_input));
        s_nExitCode = RunExampleHost({"--input", kInputPath, "--frames", std::to_string(kFrames), "--clips",
                                      std::to_string(kClips), "--out", kOutputFolder, "--plugins", kPluginFolder,
                                      "--effects", "GaussianBlur,ColourGrade"},
                                     &s_sOutput);
        s_bTableRead = ReadFrameTable(kOutputFolder + "/frames.csv", s_rows);
    }

    void SetUp() override
    {
        SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
        ASSERT_EQ(s_nExitCode, 0) << "the host failed:\n" << s_sOutput;
        ASSERT_TRUE(s_bTableRead) << "frames.csv is missing or incomplete";
    }

    static RgbaImage s_input;
    static int s_nExitCode;
    static bool s_bTableRead;
    static std::vector<FrameRow> s_rows;
    static std::string s_sOutput;
};

RgbaImage ExampleHostTest::s_input;
int ExampleHostTest::s_nExitCode = -1;
bool ExampleHostTest::s_bTableRead = false;
std::vector<FrameRow> ExampleHostTest::s_rows;
std::string ExampleHostTest::s_sOutput;
} // namespace

TEST_F(ExampleHostTest, ReportsEveryFrameOfEveryClipOnce)
{
    std::vector<int> seen(kClips * kFrames, 0);
    for (const FrameRow& row : s_rows)
    {
        ASSERT_TRUE(row.nClip >= 0 && row.nClip < kClips && row.nFrame >= 0 && row.nFrame < kFrames)
            << "clip " << row.nClip << " frame " << row.nFrame;
        ++seen[row.nClip * kFrames + row.nFrame];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kClips * kFrames);
}

TEST_F(ExampleHostTest, EveryFrameMatchesTheCpuReference)
{
    int nLargest = 0;
    for (const FrameRow& row : s_rows)
    {
        SCOPED_TRACE("clip " + std::to_string(row.nClip) + " frame " + std::to_string(row.nFrame));
        RgbaImage frame;
        ASSERT_TRUE(LoadImageFile(FramePath(row.nClip, row.nFrame), frame));
        ASSERT_EQ(frame.nWidth, kWidth);
        ASSERT_EQ(frame.nHeight, kHeight);
        const RgbaImage expected = ReferenceGrade(ReferenceBlur(s_input, row.blur), row.grade);
        const Difference difference = LargestDifference(frame, expected);
        EXPECT_LE(difference.nLargest, kTolerance)
            << "at (" << difference.x << ", " << difference.y << ") channel " << difference.nChannel;
        nLargest = std::max(nLargest, difference.nLargest);
    }
    std::printf("largest difference from the reference over %d frames: %d (tolerance %d)\n",
                static_cast<int>(s_rows.size()), nLargest, kTolerance);
}

// Every clip's context has objects of its own: the first frame of each makes them, every later frame
// is served from the cache.
TEST_F(ExampleHostTest, CacheServesEveryObjectFromEachClipsSecondFrameOn)
{
    const struct
    {
        const char* pszKind;
        int nPerFrame;
    } kinds[] = {{"textures", kTexturesPerFrame}, {"programs", kProgramsPerFrame}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.pszKind);
        CacheRow row;
        ASSERT_TRUE(ReadCacheRow(s_sOutput, kind.pszKind, row)) << s_sOutput;
        EXPECT_EQ(row.nMade, kClips * kind.nPerFrame);
        EXPECT_EQ(row.nReused, kClips * (kFrames - 1) * kind.nPerFrame);
        EXPECT_EQ(row.nMadeAfterFirstFrames, 0);
        EXPECT_EQ(row.nHandedOut, 0);
    }
    EXPECT_EQ(CountOf(s_sOutput, "from the second frame on, the cache served every texture and program"), 1);
}
