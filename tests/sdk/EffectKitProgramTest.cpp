// A program the manager refuses to build, as its reason tells it without the DynamicLog switch: the
// kit names the stage that does not compile, or the link, with GL's log, for plain and packed sources
// alike, and a source that cannot be had for what is wrong with it. Through the example
// host, the log line reaches its output with the effect's name.
#include "EffectKitTest.h"
#include "HostOutput.h"
#include "support/PackedShaderSource.h"
#include "support/ScopedDynamicLogValue.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
const char kUndeclaredFragment[] = "#version 120\nvoid main() { gl_FragColor = kit_fragment_undeclared; }\n";
// Mesa's log names the source's line and column.
const char kUndeclaredFragmentLog[] = "^0:2\\([0-9]+\\): error: .*kit_fragment_undeclared";

// The stages the render function below asks for.
ProgramSource s_vertex;
ProgramSource s_fragment;

bool TakeTheProgram(EffectCall& call, const float*)
{
    return call.TakeProgram(s_vertex, s_fragment) != nullptr;
}

} // namespace

TEST_F(EffectKitTest, ARefusedProgramIsExplainedByItsStageAndLog)
{
    const ProgramSource quad = ProgramSource::Plain(EffectCall::QUAD_VERTEX_SHADER);
    const PackedShaderSource packed(kUndeclaredFragment);
    ASSERT_TRUE(packed.bEncoded);
    const auto Packed = [&](int nBytes, UINT64 nChecksum) {
        return ProgramSource::Packed(packed.image.data(), nBytes, packed.nTextLength, nChecksum);
    };
    const struct
    {
        const char* pszCase;
        ProgramSource vertex;
        ProgramSource fragment;
        std::string sReason; // how the reason begins
        const char* pszLog;  // what the log after it holds; null: there is none
    } cases[] = {
        {"fragment", quad, ProgramSource::Plain(kUndeclaredFragment),
         "CreateShader failed: the fragment stage does not compile:\n", kUndeclaredFragmentLog},
        {"vertex", ProgramSource::Plain("#version 120\nvoid main() { gl_Position = kit_vertex_undeclared; }\n"),
         ProgramSource::Plain(EffectKitTest::COPY_FRAGMENT_SHADER), "CreateShader failed: the vertex stage does not compile:\n",
         "^0:2\\([0-9]+\\): error: .*kit_vertex_undeclared"},
        {"link", quad, ProgramSource::Plain("#version 120\nvoid kit_not_main() { gl_FragColor = vec4(1.0); }\n"),
         "CreateShader failed: the stages do not link:\n", "error: .*main"},
        {"packed fragment", quad, Packed(packed.Bytes(), packed.nChecksum),
         "CreateShader failed: the fragment stage does not compile:\n", kUndeclaredFragmentLog},
        {"packed, another checksum", quad, Packed(packed.Bytes(), packed.nChecksum + 1),
         "CreateShader failed: the fragment stage's packed image does not match its checksum", nullptr},
        {"packed, a length of no grid", quad, Packed(packed.Bytes() - 4, packed.nChecksum),
         "CreateShader failed: the fragment stage's packed image does not fit its lengths", nullptr},
        {"no fragment source", quad, ProgramSource::Plain(nullptr), "CreateShader failed: the fragment stage has no source",
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        s_vertex = c.vertex;
        s_fragment = c.fragment;
        const KitOutcome outcome = Call(TakeTheProgram);
        EXPECT_FALSE(outcome.bRendered);
        ASSERT_EQ(outcome.sReason.compare(0, c.sReason.size(), c.sReason), 0) << outcome.sReason;
        const std::string sLog = outcome.sReason.substr(c.sReason.size());
        if (c.pszLog)
            EXPECT_TRUE(std::regex_search(sLog, std::regex(c.pszLog))) << outcome.sReason;
        else
            EXPECT_EQ(sLog, "");
    }
}

// Troublemaker's sixth way asks for a fragment stage that names an undeclared variable.
TEST(EffectKitThroughTheHost, AShaderThatDoesNotCompileIsReportedWithItsStageAndLogWithoutTheSwitch)
{
    const ScopedDynamicLogValue logging("no");
    ASSERT_TRUE(logging.IsSet());
    std::string sOutput;
    EXPECT_EQ(RunExampleHost({"--size", "32x24", "--frames", "2", "--clips", "1", "--effects",
                              std::string(TEST_EFFECT_DIR) + "/Troublemaker.dll", "--param", "Troublemaker.mode=6",
                              "--out", "effect_kit_test/out"},
                             &sOutput),
              1);
    EXPECT_EQ(CountOf(sOutput, "Troublemaker failed: CreateShader failed: the fragment stage does not compile:"), 1)
        << sOutput;
    // The log's line as Mesa writes it: source line 2, a column, what is wrong.
    EXPECT_TRUE(std::regex_search(sOutput, std::regex("0:2\\([0-9]+\\): error: [^\n]*troublemaker_is_not_declared")))
        << sOutput;
}
