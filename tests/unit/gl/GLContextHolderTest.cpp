// GLContextHolder on the simulated driver: identity, the version number, Initialize with its
// stage limit, stage read-back, version and validity tests and log records, and video memory from
// each vendor's path.
#include "support/SimGLTest.h"

#include "support/LogCapture.h"

#include <clocale>
#include <functional>

namespace
{
// Adds nothing to SimGLTest; it gives these tests their own suite name. The simulated driver
// m_sim, the window and the holder helpers they use are inherited.
class GLContextHolderTest : public SimGLTest
{
};

// A plain TEST without the fixture: the conversion is a static function of its argument and needs
// no driver or context.
TEST(GLContextHolderVersion, NumberComesFromTheBuildDate)
{
    struct DateCase
    {
        const char* pszDate;
        int nVersion;
    };
    // The number is the two-digit year times 10000, plus the month times 100, plus the day: 2
    // October 2015 gives 150000 + 1000 + 2 = 151002. The compiler's __DATE__ pads a one-digit day
    // with a space, hence the two blanks. An unknown month still yields a number, while text that
    // is too short and null both yield 0.
    const DateCase cases[] = {
        {"Oct  2 2015", 151002}, {"Jan 31 2016", 160131}, {"Dec 24 1999", 991224},
        {"Okt  2 2015", 150002}, // no English month: month 0
        {"Oct  2 201", 0},       // shorter than the date form
        {nullptr, 0},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(GLContextHolder::VersionFromBuildDate(c.pszDate), c.nVersion) << (c.pszDate ? c.pszDate : "null");
}

TEST_F(GLContextHolderTest, IdentityOfItsContext)
{
    GLContextHolder holder;
    // A default GLContext carries no rendering context, so it is refused, yet GetContext() must
    // still return a pointer that can be dereferenced.
    EXPECT_FALSE(holder.SetContext(GLContext()));
    EXPECT_EQ(holder.GetContext()->GetRC(), nullptr);

    HGLRC hRC = MakeCurrentContext();
    ASSERT_TRUE(holder.SetContext(GLContext(hRC, m_window.DeviceContext())));
    EXPECT_EQ(holder.GetGLContext(), GLContext(hRC, m_window.DeviceContext()));
    EXPECT_EQ(holder.GetContext()->GetDC(), m_window.DeviceContext());
    // The holder is its own table of entry points: the helper it hands out is its base-class part,
    // not a separate object.
    EXPECT_EQ(holder.GetARBHelper(), static_cast<ARBHelper*>(&holder));
}

TEST_F(GLContextHolderTest, NullContextFailsBeforeAnyGLCall)
{
    GLContextHolder holder;
    m_sim.ClearCalls();
    EXPECT_FALSE(holder.Initialize(false));
    // IsInitialized() tells that an attempt was made, IsValid() how it ended, so after a failure
    // the first is true and the second false.
    EXPECT_TRUE(holder.IsInitialized());
    EXPECT_FALSE(holder.IsValid());
    EXPECT_TRUE(m_sim.CallLog().empty());
    // -1 stands for an unknown total.
    EXPECT_EQ(holder.GetTotalVideoMemory(), -1);
}

TEST_F(GLContextHolderTest, RefusedMakeCurrentEndsInitialize)
{
    GLContextHolder holder;
    HGLRC hRC = MakeCurrentContext();
    ASSERT_TRUE(holder.SetContext(GLContext(hRC, m_window.DeviceContext())));
    // Armed after MakeCurrentContext() so that the holder's own attempt uses it up. The count of 1
    // lets the second Initialize below succeed.
    m_sim.FailMakeCurrent(1, ERROR_BUSY);
    m_sim.ClearCalls();

    EXPECT_FALSE(holder.Initialize(false));
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(m_sim.CallCount("glGetString"), 0) << "no table is loaded for whatever context is current";

    // Nothing was loaded, so a second try loads the table afresh.
    EXPECT_TRUE(holder.Initialize(false));
    EXPECT_TRUE(holder.IsValid());
}

TEST_F(GLContextHolderTest, MakeCurrentTellsWhetherTheContextIsCurrent)
{
    GLContextHolder& holder = InitializedHolder();
    for (DWORD dwError : {static_cast<DWORD>(ERROR_BUSY), static_cast<DWORD>(ERROR_INVALID_HANDLE)})
    {
        // With no context current beforehand, a true result from MakeCurrent() must come from
        // really making the context current, and a refused call must leave none current.
        ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
        m_sim.FailMakeCurrent(1, dwError);
        EXPECT_FALSE(holder.MakeCurrent()) << dwError;
        EXPECT_EQ(wglGetCurrentContext(), nullptr) << dwError;
        EXPECT_TRUE(holder.MakeCurrent()) << dwError;
        EXPECT_EQ(wglGetCurrentContext(), holder.GetGLContext().GetRC()) << dwError;
    }
}

TEST_F(GLContextHolderTest, StageLimitFromTheThreeLimitNames)
{
    struct LimitCase
    {
        GLint nCombined, nUnits, nImageUnits;
        int nStages;
    };
    // A nonzero combined limit decides alone, even above the unit count (6 against 4 gives 6), but
    // is capped at 16, so 32 gives 16. When it is 0, the smaller of the other two counts: 4 and 16
    // give 4, 16 and 8 give 8.
    const LimitCase cases[] = {
        {0, 4, 16, 4}, {0, 16, 8, 8}, {32, 4, 4, 16}, {6, 4, 16, 6}, {0, 0, 0, 0},
    };
    for (const LimitCase& c : cases)
    {
        m_sim.SetLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, c.nCombined);
        m_sim.SetLimit(GL_MAX_TEXTURE_UNITS, c.nUnits);
        m_sim.SetLimit(GL_MAX_TEXTURE_IMAGE_UNITS, c.nImageUnits);
        // A new holder per row, made after the limits are set, because the stage count is worked
        // out during Initialize.
        GLContextHolder holder;
        InitializeHolder(holder);
        EXPECT_EQ(holder.GetMaxTextureStageCount(), c.nStages) << c.nCombined << " " << c.nUnits << " " << c.nImageUnits;
        // Initialize ends on the last stage, so the recorded stage is one less than the count;
        // with no stages it is -1.
        EXPECT_EQ(holder.GetActiveTextureStage(), c.nStages - 1);
    }
}

TEST_F(GLContextHolderTest, OwnContextReadsItsStageBindings)
{
    // Four stages, to match the four entries of anExpected.
    m_sim.SetLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 4);
    for (bool bExternal : {false, true})
    {
        GLContextHolder holder;
        HGLRC hRC = MakeCurrentContext();
        const GLEntryPoints& gl = EntryPoints();
        GLuint anTextures[2] = {};
        glGenTextures(2, anTextures);
        // Units 0 and 2 get textures while 1 and 3 stay empty, so an id recorded for the wrong
        // stage shows up. The bindings are made before the holder is initialised, so it can learn
        // of them only by asking the driver.
        gl.glActiveTextureARB(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, anTextures[0]);
        gl.glActiveTextureARB(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, anTextures[1]);

        ASSERT_TRUE(holder.SetContext(GLContext(hRC, m_window.DeviceContext())));
        ASSERT_TRUE(holder.Initialize(bExternal));
        // For an external context the bindings are not taken into the record: all four stages read
        // 0 although units 0 and 2 are bound.
        const GLuint anExpected[4] = {bExternal ? 0 : anTextures[0], 0, bExternal ? 0 : anTextures[1], 0};
        for (int nStage = 0; nStage < 4; ++nStage)
            EXPECT_EQ(holder.GetActiveTextureId(nStage), anExpected[nStage]) << "stage " << nStage << " external "
                                                                               << bExternal;
        EXPECT_EQ(holder.IsExternal(), bExternal);
        // Reading the stages left the last unit active, and the record says so.
        GLint nActive = 0;
        if (!bExternal)
        {
            glGetIntegerv(GL_ACTIVE_TEXTURE, &nActive);
            EXPECT_EQ(nActive, GL_TEXTURE3);
        }
        EXPECT_EQ(holder.GetActiveTextureStage(), 3);
    }
}

TEST_F(GLContextHolderTest, VersionTestReadsThePointWhateverTheLocale)
{
    struct VersionCase
    {
        const char* pszVersion;
        bool bValid;
    };
    // The limit lies above 1.3 and no higher than 1.4. If a decimal comma were in force, a
    // locale-dependent parse of "1.4.0" would stop at the point, read 1 and wrongly reject the
    // first row. Text after the number must not matter.
    const VersionCase cases[] = {
        {"1.4.0 Vendor 7.1", true},
        {"1.3.1 Vendor 2.0", false},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true},
    };
    // A decimal comma in the process's locale must not change how the version is read.
    const bool bCommaLocale = std::setlocale(LC_ALL, "German") != nullptr;
    // The rows run even where the locale is not installed and setlocale returned null; the failure
    // message says which case it was.
    for (const VersionCase& c : cases)
    {
        ASSERT_TRUE(m_sim.SetString(GL_VERSION, c.pszVersion));
        GLContextHolder holder;
        EXPECT_EQ(InitializeHolder(holder), c.bValid) << c.pszVersion << (bCommaLocale ? " (German locale)" : "");
        EXPECT_EQ(holder.IsValid(), c.bValid);
    }
    // The locale belongs to the whole process, so it goes back to "C", the one a program starts
    // with, before other tests run.
    std::setlocale(LC_ALL, "C");
}

TEST_F(GLContextHolderTest, EachRequirementOfTheValidityTest)
{
    const char* const apszRequired[] = {
        "GL_EXT_framebuffer_object", "GL_ARB_vertex_buffer_object", "GL_ARB_multitexture",
        "GL_ARB_shader_objects",     "GL_ARB_vertex_shader",        "GL_EXT_secondary_color",
        "GL_EXT_blend_color",        "GL_EXT_blend_equation_separate", "GL_EXT_blend_func_separate",
        "GL_ARB_vertex_program",     "GL_ARB_fragment_program",
    };
    for (const char* pszRequired : apszRequired)
    {
        // Puts back the extension removed in the previous pass, so that exactly one is absent each
        // time and a failure can be laid to it.
        m_sim.Reset();
        ASSERT_TRUE(m_sim.RemoveExtension(pszRequired));
        // Created before the holder to catch what Initialize logs, and anew in each pass so that
        // the count of one record holds.
        LogCapture log;
        GLContextHolder holder;
        EXPECT_FALSE(InitializeHolder(holder)) << pszRequired;
        EXPECT_FALSE(holder.IsValid()) << pszRequired;
        EXPECT_EQ(log.Lines("Context is not valid").size(), 1u) << pszRequired;
    }
    m_sim.Reset();
    ASSERT_TRUE(m_sim.RemoveExtension("GL_ARB_occlusion_query"));
    GLContextHolder holder;
    EXPECT_TRUE(InitializeHolder(holder)) << "optional extensions are not part of the test";
}

TEST_F(GLContextHolderTest, InitializeLogsTheContextAndItsLimits)
{
    LogCapture log;
    GLContextHolder& holder = InitializedHolder();
    ASSERT_TRUE(holder.IsValid());
    const std::vector<std::string> texts = log.Texts();
    const std::vector<std::string> expectedStart = {
        "Warden version " + std::to_string(GLContextHolder::VersionFromBuildDate(__DATE__)) + ", context our context",
        "Current VENDOR = SimGL",
        "Current RENDERER = SimGL Virtual Device",
        "Current VERSION = 2.1.0 SimGL",
        "Current SHADING_LANGUAGE_VERSION = 1.20",
    };
    // Five opening records, one for the extensions and five limits make 11; the assertion keeps
    // the iterator ranges below inside the vector.
    ASSERT_GE(texts.size(), expectedStart.size() + 6);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5), expectedStart);
    // rfind with position 0 tests for a prefix; the extension list itself is not compared.
    EXPECT_EQ(texts[5].rfind("Current EXTENSIONS = ", 0), 0u);
    const std::vector<std::string> expectedLimits = {
        "Current GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS = 16", "Current GL_MAX_TEXTURE_COORDS = 8",
        "Current GL_MAX_TEXTURE_UNITS = 8", "Current GL_MAX_TEXTURE_IMAGE_UNITS = 16",
        "Current nMaxTextureStageCount = 16",
    };
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 6, texts.begin() + 11), expectedLimits);
    const std::vector<std::string> lines = log.Lines("Current VENDOR = SimGL");
    ASSERT_EQ(lines.size(), 1u);
    // Texts() gives the bare messages compared above, while Lines() gives whole records, which
    // also name the logging function.
    EXPECT_NE(lines[0].find("GLContextHolder::Initialize(): Text"), std::string::npos) << lines[0];
}

TEST_F(GLContextHolderTest, VideoMemoryFromEachVendorPath)
{
    struct MemoryCase
    {
        const char* pszName;
        // Prepares the freshly reset driver before the holder is made, since Initialize is what
        // reads it.
        std::function<void(SimGLControl&)> configure;
        int nTotalKB;
        bool bAvailable;
        int nAvailableKB;
    };
    // Passing false reveals the two entry points, which the simulated driver otherwise hides.
    const auto exposeAmd = [](SimGLControl& sim) {
        sim.HideEntryPoint("wglGetGPUIDsAMD", false);
        sim.HideEntryPoint("wglGetGPUInfoAMD", false);
        sim.SetMemory(SimGLMemory::AmdGpuRamMB, 2048);
    };
    // Amounts are in KB, so AMD's 2048 MB becomes 2048 * 1024 = 2097152. The ATI path knows free
    // memory but no total, the AMD path a total but no free amount. AMD's entry points count only
    // with the ATI vendor string, and NVX is preferred when both are present: 1000, not 2097152.
    const MemoryCase cases[] = {
        {"none", [](SimGLControl&) {}, -1, false, 0},
        {"NVX",
         [](SimGLControl& sim) {
             sim.AddExtension("GL_NVX_gpu_memory_info");
             sim.SetMemory(SimGLMemory::NvxDedicatedKB, 4194304);
             sim.SetMemory(SimGLMemory::NvxAvailableKB, 3000000);
         },
         4194304, true, 3000000},
        {"ATI",
         [](SimGLControl& sim) {
             sim.AddExtension("GL_ATI_meminfo");
             sim.SetMemory(SimGLMemory::AtiFreeKB, 262144);
         },
         -1, true, 262144},
        {"AMD on an ATI vendor string",
         [&](SimGLControl& sim) {
             exposeAmd(sim);
             sim.SetString(GL_VENDOR, "ATI Technologies Inc.");
         },
         2048 * 1024, false, 0},
        {"AMD entry points on another vendor", exposeAmd, -1, false, 0},
        {"NVX wins over AMD",
         [&](SimGLControl& sim) {
             exposeAmd(sim);
             sim.SetString(GL_VENDOR, "ATI Technologies Inc.");
             sim.AddExtension("GL_NVX_gpu_memory_info");
             sim.SetMemory(SimGLMemory::NvxDedicatedKB, 1000);
             sim.SetMemory(SimGLMemory::NvxAvailableKB, 500);
         },
         1000, true, 500},
    };
    for (const MemoryCase& c : cases)
    {
        m_sim.Reset();
        c.configure(m_sim);
        GLContextHolder holder;
        InitializeHolder(holder);
        EXPECT_EQ(holder.GetTotalVideoMemory(), c.nTotalKB) << c.pszName;
        // A value no path reports, to show that a failed query leaves the caller's variable
        // untouched.
        int nAvailableKB = -12345;
        EXPECT_EQ(holder.GetAvailableVideoMemory(&nAvailableKB), c.bAvailable) << c.pszName;
        EXPECT_EQ(nAvailableKB, c.bAvailable ? c.nAvailableKB : -12345) << c.pszName;
        // A null pointer gives false even in the rows where an available amount is known.
        EXPECT_FALSE(holder.GetAvailableVideoMemory(nullptr));
    }
}
} // namespace
