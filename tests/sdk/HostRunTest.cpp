// Driving the example host: its help, its list of effects, the chain it runs, the times in frames.csv
// and the report page, a rerun into the same folder, the PNG levels, --no-write and the library's
// timeline under --log.
#include "FrameTable.h"
#include "HostOutput.h"
#include "EffectPlugin.h"
#include "ImageFile.h"
#include "support/TraceTimeline.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs the example host with chosen options and judges it by its exit code, its log and the files
// it leaves. Arguments builds the command line, and Frame gives the path where a PNG should then
// be, so both must be handed the same output folder. The fixture empties the shared work folder
// before each test, so a file found later comes from that test. The tests that render first ask
// whether the driver can run the examples; the help test needs no such check.
const std::string kPluginFolder = EXAMPLE_PLUGIN_DIR;
const std::string kWorkFolder = "host_run_test";

// The extra options go after the fixed ones, so a test adds only what it is about.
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
    // Clips and frames count from zero: clip 1, frame 2 under "out" is "out/clip1/frame_002.png".
    std::snprintf(szName, sizeof(szName), "/clip%d/frame_%03d.png", nClip, nFrame);
    return sOutput + szName;
}

// The listing prints six significant digits.
bool IsListedAs(float fListed, float fValue)
{
    return std::fabs(fListed - fValue) <= 1e-5f * std::max(1.0f, std::fabs(fValue));
}

// A line "  <name> <int|float> default <d> range <min> to <max>" for the parameter.
bool ListsParameter(const std::string& sListing, const EffectParameter& parameter)
{
    std::istringstream lines(sListing);
    for (std::string sLine; std::getline(lines, sLine);)
    {
        char szName[64] = {};
        char szType[16] = {};
        float fDefault = 0.0f;
        float fMinimum = 0.0f;
        float fMaximum = 0.0f;
        if (std::sscanf(sLine.c_str(), " %63s %15s default %f range %f to %f", szName, szType, &fDefault, &fMinimum,
                        &fMaximum) == 5 &&
            std::string(szName) == parameter.pszName)
            return std::string(szType) == (parameter.nType == EFFECT_PARAMETER_INT ? "int" : "float") &&
                   IsListedAs(fDefault, parameter.fDefault) && IsListedAs(fMinimum, parameter.fMinimum) &&
                   IsListedAs(fMaximum, parameter.fMaximum);
    }
    return false;
}

// The opening tags "<name ...>" of the page's elements of that name.
std::vector<std::string> Elements(const std::string& sPage, const std::string& sName)
{
    std::vector<std::string> tags;
    for (size_t n = sPage.find("<" + sName + " "); n != std::string::npos; n = sPage.find("<" + sName + " ", n + 1))
        tags.push_back(sPage.substr(n, sPage.find('>', n) - n + 1));
    return tags;
}

// The value of name="value" in a tag; empty when the tag has none.
std::string Attribute(const std::string& sTag, const std::string& sName)
{
    const size_t nStart = sTag.find(" " + sName + "=\"");
    if (nStart == std::string::npos)
        return "";
    const size_t nValue = nStart + sName.size() + 3;
    return sTag.substr(nValue, sTag.find('"', nValue) - nValue);
}

// The numbers of a list, split at the separator.
std::vector<double> Numbers(const std::string& sList, char chSeparator)
{
    std::vector<double> numbers;
    std::istringstream in(sList);
    for (std::string sItem; std::getline(in, sItem, chSeparator);)
        if (!sItem.empty())
            numbers.push_back(std::atof(sItem.c_str()));
    return numbers;
}

class HostRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without this, PNGs from an earlier run could satisfy or break the checks for existing
        // files. A folder that is not there yet is no error.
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

// Every parameter of every effect of the folder, as the effect describes itself, is listed on a line
// of its own with its type, default and range; nothing is run.
TEST_F(HostRunTest, ListEffectsDescribesEveryParameterOfEveryEffect)
{
    const std::string sOutput = kWorkFolder + "/out";
    std::string sLog;
    ASSERT_EQ(RunExampleHost({"--plugins", kPluginFolder, "--list-effects", "--out", sOutput}, &sLog), 0) << sLog;
    EXPECT_EQ(CountOf(sLog, "2 effects in " + kPluginFolder), 1) << sLog;
    for (const char* pszEffect : {"ColourGrade", "GaussianBlur"})
    {
        SCOPED_TRACE(pszEffect);
        const HMODULE hEffect = LoadLibraryA((kPluginFolder + "/" + pszEffect + ".dll").c_str());
        ASSERT_TRUE(hEffect);
        const auto pfnDescribe =
            reinterpret_cast<PFN_DescribeEffect>(reinterpret_cast<void*>(GetProcAddress(hEffect, EFFECT_DESCRIBE_ENTRY_POINT)));
        ASSERT_TRUE(pfnDescribe);
        const EffectDescription& description = *pfnDescribe();
        EXPECT_EQ(CountOf(sLog, std::string(pszEffect) + " ("), 1) << sLog;
        for (int i = 0; i < description.nParameters; ++i)
        {
            const EffectParameter& parameter = description.pParameters[i];
            EXPECT_TRUE(ListsParameter(sLog, parameter)) << parameter.pszName << " in\n" << sLog;
        }
        FreeLibrary(hEffect);
    }
    EXPECT_FALSE(std::filesystem::exists(sOutput));
}

TEST_F(HostRunTest, ARerunIntoTheSameFolderLeavesNoStaleFramesAndNothingElseGoes)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const std::string sOutput = kWorkFolder + "/out";
    std::string sLog;
    ASSERT_EQ(RunExampleHost(Arguments(sOutput, 3, 3), &sLog), 0) << sLog;
    // Each stream is a temporary, closed at the end of its statement, so the notes are on disk
    // before the host runs again.
    std::ofstream(sOutput + "/notes.txt") << "not the host's";
    std::ofstream(sOutput + "/clip2/notes.txt") << "not the host's";
    // Going from 3 clips of 3 frames to 2 of 2 leaves two kinds of leftovers: frame 2 in a clip
    // that is rendered again, and the whole of clip 2.
    ASSERT_EQ(RunExampleHost(Arguments(sOutput, 2, 2), &sLog), 0) << sLog;
    EXPECT_TRUE(std::filesystem::exists(Frame(sOutput, 1, 1)));
    EXPECT_FALSE(std::filesystem::exists(Frame(sOutput, 1, 2)));
    EXPECT_FALSE(std::filesystem::exists(Frame(sOutput, 2, 0)));
    EXPECT_TRUE(std::filesystem::exists(sOutput + "/notes.txt"));
    // The note has to survive even in a clip folder that the second run no longer uses.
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
        // The image compared is frame 1, the second of the two rendered.
        ASSERT_TRUE(LoadImageFile(Frame(sOutput, 0, 1), frame));
        firstFrames.push_back(frame);
    }
    // A failed ASSERT above ends the test, so all three images are here; level 0 is the reference.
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
    // Over four frames 0:5 gives 0, 1.67, 3.33 and 5, rounded to these.
    const int anRadius[] = {0, 2, 3, 5};
    for (const FrameRow& row : rows)
    {
        SCOPED_TRACE("clip " + std::to_string(row.nClip) + " frame " + std::to_string(row.nFrame));
        EXPECT_EQ(row.blur.fSigma, 3.0f);
        // Indexed by the frame within its clip, so the second clip must start its ramp afresh.
        EXPECT_EQ(row.blur.nRadius, anRadius[row.nFrame]);
        EXPECT_FLOAT_EQ(row.grade.fVignette, row.nFrame / 3.0f);
    }
}

// Every frame's times are columns of frames.csv: the frame, its rendering, read-back, wait for the
// writers and write, each effect's call and, where the driver has timer queries (as the summary
// says), each effect's pass on the GPU; a frame's parts add up to no more than the frame.
TEST_F(HostRunTest, FramesCsvHoldsEveryFramesTimes)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    for (bool bWrite : {true, false})
    {
        SCOPED_TRACE(bWrite ? "written" : "--no-write");
        const std::string sOutput = kWorkFolder + (bWrite ? "/written" : "/unwritten");
        std::vector<std::string> more = {"--effects", "GaussianBlur,ColourGrade"};
        if (!bWrite)
            more.push_back("--no-write");
        std::string sLog;
        ASSERT_EQ(RunExampleHost(Arguments(sOutput, 3, 2, more), &sLog), 0) << sLog;
        const bool bTimed = CountOf(sLog, "(timer queries)") == 1;
        std::vector<std::map<std::string, std::string>> rows;
        ASSERT_TRUE(ReadFrameColumns(sOutput + "/frames.csv", rows));
        ASSERT_EQ(rows.size(), 6u);
        for (auto& row : rows)
        {
            SCOPED_TRACE("clip " + row["clip"] + " frame " + row["frame"]);
            for (const char* pszColumn : {"frame_ms", "render_ms", "readback_ms", "GaussianBlur.call_ms",
                                          "ColourGrade.call_ms"})
                EXPECT_GT(std::atof(row[pszColumn].c_str()), 0.0) << pszColumn << " = " << row[pszColumn];
            for (const char* pszColumn : {"GaussianBlur.gpu_ms", "ColourGrade.gpu_ms"})
                EXPECT_EQ(std::atof(row[pszColumn].c_str()) > 0.0, bTimed) << pszColumn << " = " << row[pszColumn];
            EXPECT_GE(std::atof(row["writer_wait_ms"].c_str()), 0.0);
            EXPECT_EQ(row["write_ms"].empty(), !bWrite) << row["write_ms"];
            EXPECT_EQ(std::atof(row["write_ms"].c_str()) > 0.0, bWrite) << row["write_ms"];
            EXPECT_LE(std::atof(row["render_ms"].c_str()) + std::atof(row["readback_ms"].c_str()) +
                          std::atof(row["writer_wait_ms"].c_str()),
                      std::atof(row["frame_ms"].c_str()));
            EXPECT_LE(std::atof(row["GaussianBlur.call_ms"].c_str()) + std::atof(row["ColourGrade.call_ms"].c_str()),
                      std::atof(row["render_ms"].c_str()));
        }
    }
}

// report.html needs nothing beside it, draws each clip's frame times as a line of one point per frame
// with the values frames.csv has, and the cache's hits and misses as the summary counts them.
TEST_F(HostRunTest, TheReportPageDrawsEveryClipsFrameTimesAndTheCacheFigures)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const std::string sOutput = kWorkFolder + "/out";
    const int kFrames = 4;
    const int kClips = 3;
    std::string sLog;
    ASSERT_EQ(RunExampleHost(Arguments(sOutput, kFrames, kClips, {"--effects", "GaussianBlur,ColourGrade"}), &sLog), 0)
        << sLog;
    std::ifstream in(sOutput + "/report.html");
    const std::string sPage((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(sPage.rfind("<!DOCTYPE html>", 0), 0u) << sPage;
    for (const char* pszOutside : {"<script", "http:", "https:", " src=", "<link", "url("})
        EXPECT_EQ(CountOf(sPage, pszOutside), 0) << pszOutside;

    std::vector<std::map<std::string, std::string>> rows;
    ASSERT_TRUE(ReadFrameColumns(sOutput + "/frames.csv", rows));
    const std::vector<std::string> lines = Elements(sPage, "polyline");
    ASSERT_EQ(lines.size(), static_cast<size_t>(kClips));
    for (const std::string& sLine : lines)
    {
        const int nClip = std::atoi(Attribute(sLine, "data-clip").c_str());
        SCOPED_TRACE("clip " + std::to_string(nClip));
        const std::vector<double> values = Numbers(Attribute(sLine, "data-ms"), ' ');
        ASSERT_EQ(values.size(), static_cast<size_t>(kFrames));
        EXPECT_EQ(Numbers(Attribute(sLine, "points"), ' ').size(), values.size());
        for (const auto& row : rows)
            if (std::atoi(row.at("clip").c_str()) == nClip)
            {
                const double fFrame = std::atof(row.at("frame_ms").c_str());
                EXPECT_GT(values[std::atoi(row.at("frame").c_str())], 0.0);
                EXPECT_NEAR(values[std::atoi(row.at("frame").c_str())], fFrame, 1e-3);
            }
    }
    const std::vector<std::string> kinds = Elements(sPage, "g");
    for (const char* pszKind : {"textures", "programs", "framebuffers"})
    {
        SCOPED_TRACE(pszKind);
        CacheRow row;
        ASSERT_TRUE(ReadCacheRow(sLog, pszKind, row)) << sLog;
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const std::string& sKind) {
            return Attribute(sKind, "data-kind") == pszKind;
        });
        ASSERT_NE(kind, kinds.end());
        EXPECT_EQ(std::atol(Attribute(*kind, "data-hits").c_str()), row.nReused);
        EXPECT_EQ(std::atol(Attribute(*kind, "data-misses").c_str()), row.nMade);
        EXPECT_GT(row.nReused, 0);
    }
}

TEST_F(HostRunTest, NoWriteRendersEveryFrameAndWritesNone)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const std::string sOutput = kWorkFolder + "/out";
    std::string sLog;
    ASSERT_EQ(RunExampleHost(Arguments(sOutput, 3, 2, {"--no-write"}), &sLog), 0) << sLog;
    // One such line for each of the two clips shows that rendering still ran to the end.
    EXPECT_EQ(CountOf(sLog, ": 3/3 frames"), 2) << sLog;
    EXPECT_EQ(CountOf(sLog, "no PNG files written"), 1) << sLog;
    EXPECT_FALSE(std::filesystem::exists(Frame(sOutput, 0, 0)));
    // The option stops the images only; the frame table is still written.
    EXPECT_TRUE(std::filesystem::exists(sOutput + "/frames.csv"));
}

// --log turns the library's timeline on too: Warden.trace.json beside the log, written as the DLL
// unloads, with every clip's thread, its operations nested as they ran, and the cache's counts, whose
// totals are the manager's own; the switch is put back as it was, absent.
TEST_F(HostRunTest, TheLogOptionWritesATimelineOfEveryClipAndTheCachesCounts)
{
    SKIP_UNLESS_THE_DRIVER_RUNS_THE_EXAMPLES();
    const std::string sTraceFile = LogsFolderFile("Warden.trace.json");
    std::filesystem::remove(sTraceFile);
    ASSERT_EQ(SettingValue("DynamicTrace"), "");
    const int kClips = 3;
    std::string sLog;
    ASSERT_EQ(RunExampleHost(Arguments(kWorkFolder + "/out", 4, kClips, {"--no-write", "--log"}), &sLog), 0) << sLog;
    EXPECT_EQ(CountOf(sLog, "timeline is on for this run, written as it unloads, in " + sTraceFile), 1) << sLog;
    EXPECT_EQ(CountOf(sLog, "timeline, written as it unloads: " + sTraceFile), 1) << sLog;
    EXPECT_EQ(SettingValue("DynamicTrace"), "");

    TraceTimeline timeline;
    std::string sProblem;
    ASSERT_TRUE(ReadTraceTimeline(sTraceFile, timeline, &sProblem)) << sProblem;
    EXPECT_EQ(timeline.dDropped, 0.0);
    int nThreadsMakingTextures = 0;
    for (const auto& thread : timeline.threads)
    {
        EXPECT_EQ(NestingProblem(thread.second), "") << "thread " << thread.first;
        nThreadsMakingTextures += std::any_of(thread.second.begin(), thread.second.end(), [](const TraceSlice& slice) {
            return slice.sName == "ResourceWarden::CreateTexture";
        });
    }
    EXPECT_EQ(nThreadsMakingTextures, kClips);

    long nMade = 0;
    long nReused = 0;
    for (const char* pszKind : {"textures", "programs", "framebuffers", "renderbuffers"})
    {
        CacheRow row;
        ASSERT_TRUE(ReadCacheRow(sLog, pszKind, row)) << pszKind << " in\n" << sLog;
        nMade += row.nMade;
        nReused += row.nReused;
    }
    ASSERT_FALSE(timeline.counters["cache hits"].empty());
    ASSERT_FALSE(timeline.counters["cache misses"].empty());
    EXPECT_GT(nReused, 0);
    EXPECT_EQ(timeline.counters["cache hits"].back(), nReused);
    EXPECT_EQ(timeline.counters["cache misses"].back(), nMade);
    EXPECT_FALSE(timeline.counters["cache evictions"].empty());
}
