// ARBHelper on the simulated driver: the whole-word extension test, the loaders' early stops, the
// four core groups of Update, and the two GL error drains with their 20-read limits.
#include "support/SimGLTest.h"

#include "support/LogCapture.h"
#include "WardenExports.h"

#include <algorithm>

namespace
{
// Each test runs with a context already current, because wglGetProcAddress and glGetString answer
// only for the calling thread's current context.
class ARBHelperTest : public SimGLTest
{
protected:
    void SetUp() override
    {
        SimGLTest::SetUp();
        MakeCurrentContext();
    }

    // Whether wglGetProcAddress was asked for the name since the last ClearCalls.
    bool WasLookedUp(const char* pszName) const
    {
        // The name is wrapped in the quotes and parentheses of a log line, so std::find compares
        // whole calls. A longer name that merely begins with pszName does not match.
        const std::string quoted = std::string("wglGetProcAddress(\"") + pszName + "\")";
        const std::vector<std::string> calls = m_sim.CallLog();
        return std::find(calls.begin(), calls.end(), quoted) != calls.end();
    }

    // GoogleTest builds a new fixture for each test, so this table starts unloaded. That matters
    // because Update does not load a table twice; tests that need several loads declare local
    // tables instead.
    ARBHelper m_table;
};

struct ExtensionCase
{
    const char* pszExtensions;
    bool bFound;
};

TEST_F(ARBHelperTest, ExtensionNameCountsOnlyAsWholeWord)
{
    // The sixth row checks that the search goes on after a rejected hit: the name occurs at offset
    // 0, where an underscore follows it, and again as a whole word at offset 28.
    const ExtensionCase cases[] = {
        {"GL_EXT_framebuffer_object GL_ARB_multitexture", true},       // at the start
        {"GL_ARB_multitexture GL_EXT_framebuffer_object", true},       // at the end
        {"GL_EXT_framebuffer_object", true},                           // alone
        {"GL_EXT_framebuffer_objects GL_ARB_multitexture", false},     // followed by further letters
        {"GL_ARB_multitexture XGL_EXT_framebuffer_object", false},     // preceded by a letter
        {"GL_EXT_framebuffer_object_x GL_EXT_framebuffer_object", true}, // a near match first
        {"", false},
    };
    for (const ExtensionCase& c : cases)
    {
        // Fatal on failure, since the check below would otherwise be judged against the previous
        // row's string.
        ASSERT_TRUE(m_sim.SetString(GL_EXTENSIONS, c.pszExtensions));
        EXPECT_EQ(ARBHelper::IsExtensionSupported("GL_EXT_framebuffer_object"), c.bFound) << c.pszExtensions;
    }
    EXPECT_FALSE(ARBHelper::IsExtensionSupported(nullptr));
}

TEST_F(ARBHelperTest, LoaderStopsAtFirstMissingEntryPoint)
{
    // This function is looked up after glCreateShaderObjectARB, so hiding it stops the loader part
    // way through the group. Clearing the log next lets WasLookedUp see Update's own lookups
    // alone.
    m_sim.HideEntryPoint("glCreateProgramObjectARB");
    m_sim.ClearCalls();
    LogCapture log;

    EXPECT_FALSE(m_table.Update(GetGlobalLogger()));
    // A failed load is not rolled back: the pointer found before the gap stays stored, and the
    // names after it are not asked for.
    EXPECT_NE(m_table.glCreateShaderObjectARB, nullptr);
    EXPECT_EQ(m_table.glCreateProgramObjectARB, nullptr);
    EXPECT_FALSE(WasLookedUp("glShaderSourceARB"));
    EXPECT_FALSE(WasLookedUp("glGetAttribLocationARB"));
    EXPECT_FALSE(m_table.m_bShaderObjects);
    EXPECT_EQ(log.Count("ARB_shader_objects is not supported"), 1);
    EXPECT_FALSE(WasLookedUp("glGenFramebuffersEXT")) << "Update stops at the first core group";

    // Having found glCreateShaderObjectARB, the record refuses to load again.
    m_sim.ClearCalls();
    // The guard tests the stored pointer and not the flags, so this call returns true although
    // m_bShaderObjects is still false.
    EXPECT_TRUE(m_table.Update(GetGlobalLogger()));
    EXPECT_EQ(log.Count("Redundant ARBHelper update"), 1);
    EXPECT_EQ(m_sim.CallCount("wglGetProcAddress"), 0);
}

TEST_F(ARBHelperTest, EntryPointsStayStoredWithoutTheirExtensionName)
{
    // The functions stay exported and only the name goes. The group's pointers are all the same
    // stored, but its flag and Update's result also depend on the name.
    ASSERT_TRUE(m_sim.RemoveExtension("GL_ARB_shader_objects"));
    EXPECT_FALSE(m_table.Update(nullptr));
    EXPECT_FALSE(m_table.m_bShaderObjects);
    EXPECT_NE(m_table.glCreateShaderObjectARB, nullptr);
    EXPECT_NE(m_table.glUniformMatrix4fvARB, nullptr);
    EXPECT_NE(m_table.glGetAttribLocationARB, nullptr);
}

TEST_F(ARBHelperTest, BlendingFlagsAreFoundApartAndAllFourAreNeeded)
{
    ASSERT_TRUE(m_sim.RemoveExtension("GL_EXT_blend_minmax"));
    LogCapture log;

    EXPECT_FALSE(m_table.Update(GetGlobalLogger()));
    EXPECT_NE(m_table.glBlendEquationEXT, nullptr) << "exported, only the name is missing";
    EXPECT_FALSE(m_table.m_bBlendMinmax);
    EXPECT_TRUE(m_table.m_bBlendColor);
    EXPECT_TRUE(m_table.m_bBlendFuncSeparate);
    EXPECT_TRUE(m_table.m_bBlendEquationSeparate);
    // One record covers the whole group, although three of its four flags were set.
    EXPECT_EQ(log.Count("Blending is not supported"), 1);
    // Nothing after the core groups was loaded.
    EXPECT_FALSE(m_table.m_bFramebufferBlit);
    EXPECT_FALSE(m_table.m_bVertexBufferObject);
    EXPECT_FALSE(m_table.m_bHalfFloatVertex);
    EXPECT_EQ(m_table.glGenBuffersARB, nullptr);
}

TEST_F(ARBHelperTest, DefaultDriverLoadsEveryGroupButTheVendorOnes)
{
    EXPECT_TRUE(m_table.Update(nullptr));
    EXPECT_TRUE(m_table.m_bShaderObjects && m_table.m_bFramebufferObject && m_table.m_bMultitexture);
    EXPECT_TRUE(m_table.m_bFramebufferBlit && m_table.m_bFramebufferMultisample && m_table.m_bOcclusionQuery);
    EXPECT_TRUE(m_table.m_bTimerQuery && m_table.m_bVertexBufferObject && m_table.m_bVertexProgram);
    EXPECT_TRUE(m_table.m_bDrawInstanced && m_table.m_bGeometryShader4);
    EXPECT_FALSE(m_table.m_bATIMeminfo || m_table.m_bNVXGpuMemoryInfo || m_table.m_bGPUAssociationAMD);
}

TEST_F(ARBHelperTest, NameOnlyFlagsFollowTheExtensionString)
{
    struct NameFlag
    {
        const char* pszName;
        // A pointer to member lets one loop read a different flag per row through table.*pbFlag.
        bool ARBHelper::*pbFlag;
    };
    const NameFlag flags[] = {
        {"GL_ATI_meminfo", &ARBHelper::m_bATIMeminfo},
        {"GL_NVX_gpu_memory_info", &ARBHelper::m_bNVXGpuMemoryInfo},
        {"GL_ARB_half_float_vertex", &ARBHelper::m_bHalfFloatVertex},
        {"GL_ARB_half_float_pixel", &ARBHelper::m_bHalfFloatPixel},
    };
    for (const NameFlag& flag : flags)
    {
        for (bool bPresent : {true, false})
        {
            if (bPresent)
                m_sim.AddExtension(flag.pszName);
            else
                m_sim.RemoveExtension(flag.pszName);
            // Each pass needs an unloaded table. Update succeeds with the name present or absent,
            // so these flags are optional.
            ARBHelper table;
            EXPECT_TRUE(table.Update(nullptr));
            EXPECT_EQ(table.*flag.pbFlag, bPresent) << flag.pszName;
        }
    }
}

// The pixel buffer bindings are a context's when an extension names them, and from GL 2.1 on, where
// they are core and a driver need not name them.
TEST_F(ARBHelperTest, PixelBufferFlagFollowsTheBindingsTheContextHas)
{
    const struct
    {
        const char* pszVersion;
        const char* pszName; // the one extension named for them, if any
        bool bFlag;
    } cases[] = {
        {"2.0 SimGL", "GL_ARB_pixel_buffer_object", true},
        {"2.0 SimGL", "GL_EXT_pixel_buffer_object", true},
        {"2.1 SimGL", nullptr, true},
        {"3.0 SimGL", nullptr, true},
        {"2.0 SimGL", nullptr, false},
    };
    for (const auto& c : cases)
    {
        const std::string strCase = std::string(c.pszVersion) + ", " + (c.pszName ? c.pszName : "no name");
        m_sim.RemoveExtension("GL_ARB_pixel_buffer_object");
        ASSERT_TRUE(m_sim.SetString(GL_VERSION, c.pszVersion));
        if (c.pszName)
        {
            ASSERT_TRUE(m_sim.AddExtension(c.pszName)) << strCase;
        }
        ARBHelper table;
        EXPECT_TRUE(table.Update(nullptr)) << strCase;
        EXPECT_EQ(table.m_bPixelBufferObject, c.bFlag) << strCase;
        // A name left behind would leak into later rows: with GL_EXT_pixel_buffer_object still
        // listed, the last row, 2.0 with no name, would find the flag set.
        if (c.pszName)
            m_sim.RemoveExtension(c.pszName);
    }
}

TEST_F(ARBHelperTest, AmdPairNeedsNoExtensionName)
{
    // With the name absent from the start, the flag set at the end can come only from the two
    // entry points.
    ASSERT_FALSE(ARBHelper::IsExtensionSupported("WGL_AMD_gpu_association"));
    // Passing false exports the function again instead of hiding it.
    m_sim.HideEntryPoint("wglGetGPUIDsAMD", false);
    EXPECT_TRUE(m_table.Update(nullptr));
    EXPECT_FALSE(m_table.m_bGPUAssociationAMD) << "only one of the pair is exported";

    m_sim.HideEntryPoint("wglGetGPUInfoAMD", false);
    ARBHelper table;
    EXPECT_TRUE(table.Update(nullptr));
    EXPECT_TRUE(table.m_bGPUAssociationAMD);
}

// A drain with what is pending before it: its result, its records in order, the glGetError reads it
// makes and the errors it leaves pending.
struct DrainCase
{
    const char* pszName;
    bool (*pfnDrain)();
    std::vector<GLenum> pending;
    // The two drains answer in opposite senses: ClearGLErrors returns true when it found an error,
    // CheckGLErrors when it found none.
    bool bResult;
    std::vector<std::string> records;
    // The read that returns GL_NO_ERROR counts too, so three pending errors take four reads.
    long nReads;
    int nLeft;
};

void PrintTo(const DrainCase& c, std::ostream* pStream)
{
    *pStream << c.pszName;
}

// The records of twenty reads of GL_INVALID_VALUE by the named drain, and pszLast after them if given.
std::vector<std::string> TwentyInvalidValues(const std::string& drain, const char* pszLast = nullptr)
{
    // The records print the code in hexadecimal without a prefix: GL_INVALID_VALUE is 0x501.
    std::vector<std::string> records(20, drain + " glError = 501");
    if (pszLast)
        records.push_back(drain + " " + pszLast);
    return records;
}

// Five more than the limit, so 25 - 20 = 5 must be left over. It has to stay above kDrainCases,
// which copies it during initialisation in order of definition.
const std::vector<GLenum> kTwentyFivePending(25, GL_INVALID_VALUE);

// CheckGLErrors logs the closing zero only after an error: with nothing pending it writes no
// record, while two errors give three.
const DrainCase kDrainCases[] = {
    {"ClearWithNothingPending", &ARBHelper::ClearGLErrors, {}, false, {}, 1, 0},
    {"ClearReportsEachError", &ARBHelper::ClearGLErrors, {GL_INVALID_ENUM, GL_INVALID_VALUE, GL_OUT_OF_MEMORY}, true,
     {"ClearGLErrors glError = 500", "ClearGLErrors glError = 501", "ClearGLErrors glError = 505"}, 4, 0},
    {"CheckWithNothingPending", &ARBHelper::CheckGLErrors, {}, true, {}, 1, 0},
    {"CheckReportsTheEndingReadToo", &ARBHelper::CheckGLErrors, {GL_INVALID_OPERATION, GL_INVALID_ENUM}, false,
     {"CheckGLErrors glError = 502", "CheckGLErrors glError = 500", "CheckGLErrors glError = 0"}, 3, 0},
    // A lost context can report errors forever: both drains give up after twenty reads.
    {"ClearGivesUpAfterTwentyReads", &ARBHelper::ClearGLErrors, kTwentyFivePending, true,
     TwentyInvalidValues("ClearGLErrors", "infinity error loop"), 20, 5},
    {"CheckGivesUpAfterTwentyReads", &ARBHelper::CheckGLErrors, kTwentyFivePending, false,
     TwentyInvalidValues("CheckGLErrors"), 20, 5},
};

class GLErrorDrainTest : public ARBHelperTest, public ::testing::WithParamInterface<DrainCase>
{
};

TEST_P(GLErrorDrainTest, ReadsReportsAndLeaves)
{
    const DrainCase& c = GetParam();
    LogCapture log;
    for (GLenum error : c.pending)
        m_sim.QueueError(error);
    // Queued errors survive this; only the call counts restart, so the total below is the drain's
    // own reads.
    m_sim.ClearCalls();

    EXPECT_EQ(c.pfnDrain(), c.bResult);
    EXPECT_EQ(log.Texts(), c.records);
    EXPECT_EQ(m_sim.CallCount("glGetError"), c.nReads);
    // Counting the leftovers calls glGetError itself, so it must follow the CallCount check. The
    // bound on nLeft ends the loop even if errors kept coming.
    int nLeft = 0;
    while (nLeft <= static_cast<int>(c.pending.size()) && glGetError() != GL_NO_ERROR)
        ++nLeft;
    EXPECT_EQ(nLeft, c.nLeft);
}

INSTANTIATE_TEST_SUITE_P(Drains, GLErrorDrainTest, ::testing::ValuesIn(kDrainCases),
                         [](const ::testing::TestParamInfo<DrainCase>& info) { return info.param.pszName; });
} // namespace
