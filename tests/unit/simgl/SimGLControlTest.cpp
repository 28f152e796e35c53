// Each effect of the simulated driver's control API, the three facts the library's tests rely on
// first among them.
#include "support/SimDriverTest.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A vectored handler that jumps back to the guard of the faulting thread, the way the library
// contains a fault inside the driver.
thread_local intptr_t* t_pGuard = nullptr;

// Acts only when the faulting thread has armed t_pGuard and the exception is an access violation;
// otherwise the search goes on to the next handler. The guard is thread-local, so a fault on a
// thread outside Faults finds null here and is not swallowed.
LONG CALLBACK JumpToGuard(EXCEPTION_POINTERS* pException)
{
    if (!t_pGuard || pException->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return EXCEPTION_CONTINUE_SEARCH;
    // Execution resumes at the __builtin_setjmp in Faults, which then yields 1. No unwinding takes
    // place: destructors of the frames between the fault and the guard do not run, so f should
    // hold nothing that needs releasing.
    __builtin_longjmp(t_pGuard, 1);
}

// True when f raised an access violation.
template <typename F> bool Faults(F f)
{
    // Five pointer-sized words are what __builtin_setjmp requires of its buffer. The array lives
    // in this frame, so the guard is valid only until the function returns.
    intptr_t guard[5];
    const PVOID hHandler = AddVectoredExceptionHandler(1, JumpToGuard);
    t_pGuard = guard;
    // Kept in memory by volatile, because the jump back to the setjmp does not bring registers
    // back to a known state.
    volatile bool bFaulted = false;
    if (__builtin_setjmp(guard) == 0)
        f();
    else
        bFaulted = true;
    // Both paths come through here. The guard must be cleared before the frame ends, or a later
    // fault on this thread would jump into a stack frame that no longer exists.
    t_pGuard = nullptr;
    RemoveVectoredExceptionHandler(hHandler);
    return bFaulted;
}

// A null string becomes "(null)", since constructing a std::string from a null pointer is
// undefined; a comparison then fails with a readable text.
std::string Text(GLenum name)
{
    const GLubyte* pszText = glGetString(name);
    return pszText ? reinterpret_cast<const char*>(pszText) : "(null)";
}
} // namespace

// The first look-up proves that the entry point is served by default, so the later null can only
// come from hiding it. Passing false as the second argument shows it again.
TEST_F(SimDriverTest, HiddenEntryPointIsNull)
{
    MakeCurrentContext();
    ASSERT_NE(wglGetProcAddress("glBlitFramebufferEXT"), nullptr);
    m_sim.HideEntryPoint("glBlitFramebufferEXT");
    EXPECT_EQ(wglGetProcAddress("glBlitFramebufferEXT"), nullptr);
    m_sim.HideEntryPoint("glBlitFramebufferEXT", false);
    EXPECT_NE(wglGetProcAddress("glBlitFramebufferEXT"), nullptr);
}

// One queued error answers exactly one glGetError; the second call checks that the queue is empty
// again.
TEST_F(SimDriverTest, QueuedOutOfMemoryComesBackFromGetError)
{
    MakeCurrentContext();
    m_sim.QueueError(GL_OUT_OF_MEMORY);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimDriverTest, BusyMakeCurrentLeavesLastError170)
{
    const HGLRC hContext = m_window.CreateContext();
    m_sim.FailMakeCurrent(2, ERROR_BUSY);
    for (int i = 0; i < 2; ++i)
    {
        // Cleared in each round, so the 170 read below comes from this call and not from the round
        // before.
        SetLastError(0);
        EXPECT_FALSE(wglMakeCurrent(m_window.DeviceContext(), hContext));
        EXPECT_EQ(GetLastError(), 170u);
        EXPECT_EQ(wglGetCurrentContext(), nullptr) << "a failed call changes nothing";
    }
    EXPECT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hContext)) << "only the next two calls fail";
    // Refused calls are counted as well: two failures and one success make 3. Creating the context
    // adds nothing to the count.
    EXPECT_EQ(m_sim.CallCount("wglMakeCurrent"), 3);
}

TEST_F(SimDriverTest, QueuedErrorsComeInOrderBeforeTheContextsOwn)
{
    MakeCurrentContext();
    // Raised before anything is queued, yet expected fourth: the three queued errors come out
    // first, then the context's own, then GL_NO_ERROR.
    glBindTexture(0x1234, 0); // GL_INVALID_ENUM of the context itself
    m_sim.QueueError(GL_INVALID_OPERATION);
    m_sim.QueueError(GL_INVALID_ENUM);
    // The same code is queued twice on purpose. The queue keeps duplicates, unlike an OpenGL error
    // flag, which records a code once until it is read.
    m_sim.QueueError(GL_INVALID_OPERATION);
    const GLenum expected[] = {GL_INVALID_OPERATION, GL_INVALID_ENUM, GL_INVALID_OPERATION, GL_INVALID_ENUM,
                               GL_NO_ERROR};
    for (GLenum error : expected)
        EXPECT_EQ(glGetError(), error);
}

TEST_F(SimDriverTest, DefaultsDescribeACapableDesktopDriver)
{
    MakeCurrentContext();
    // A space on each side lets the search below match whole names, the first and last of the
    // string included. Without it, a name that is only the beginning of a longer one would count
    // as present.
    const std::string extensions = " " + Text(GL_EXTENSIONS) + " ";
    const char* const present[] = {"GL_ARB_shader_objects",
                                   "GL_EXT_framebuffer_object",
                                   "GL_EXT_framebuffer_blit",
                                   "GL_EXT_framebuffer_multisample",
                                   "GL_ARB_multitexture",
                                   "GL_EXT_blend_color",
                                   "GL_EXT_blend_minmax",
                                   "GL_EXT_blend_func_separate",
                                   "GL_EXT_blend_equation_separate",
                                   "GL_ARB_occlusion_query",
                                   "GL_EXT_timer_query",
                                   "GL_ARB_vertex_buffer_object",
                                   "GL_ARB_vertex_program",
                                   "GL_EXT_draw_instanced",
                                   "GL_EXT_geometry_shader4",
                                   "GL_ARB_vertex_shader",
                                   "GL_EXT_secondary_color",
                                   "GL_ARB_fragment_program",
                                   "GL_ARB_pixel_buffer_object",
                                   "GL_ARB_half_float_vertex",
                                   "GL_ARB_half_float_pixel"};
    for (const char* pszName : present)
        EXPECT_NE(extensions.find(" " + std::string(pszName) + " "), std::string::npos) << pszName;
    // Searched without the surrounding spaces, which is stricter here: even a longer name
    // containing one of these would fail the test.
    for (const char* pszName : {"GL_NVX_gpu_memory_info", "GL_ATI_meminfo"})
        EXPECT_EQ(extensions.find(pszName), std::string::npos) << pszName;
    // atof stops at the first character that is not part of a number, so "2.1.0 SimGL" gives 2.1.
    EXPECT_GE(std::atof(Text(GL_VERSION).c_str()), 1.4);
    // These two are hidden by default, which is why MemoryFiguresNeedTheirExtensions has to show
    // them before it can call them.
    EXPECT_EQ(wglGetProcAddress("wglGetGPUIDsAMD"), nullptr);
    EXPECT_EQ(wglGetProcAddress("wglGetGPUInfoAMD"), nullptr);
}

TEST_F(SimDriverTest, StringsAndExtensions)
{
    MakeCurrentContext();
    EXPECT_EQ(Text(GL_VERSION), "2.1.0 SimGL");
    EXPECT_EQ(Text(GL_VENDOR), "SimGL");
    EXPECT_EQ(Text(GL_SHADING_LANGUAGE_VERSION_ARB), "1.20");
    // Fetched before the version is replaced and restored in the loop; the pointer is read again
    // afterwards to check that its text has survived both changes.
    const GLubyte* pszOldVersion = glGetString(GL_VERSION);

    const GLenum names[] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION_ARB, GL_EXTENSIONS};
    for (GLenum name : names)
    {
        ASSERT_TRUE(m_sim.SetString(name, "changed"));
        EXPECT_EQ(Text(name), "changed");
        ASSERT_TRUE(m_sim.SetString(name, nullptr));
        EXPECT_NE(Text(name), "changed") << "null restores the default";
    }
    // GL_VIEWPORT is a valid glGet name but not one of the strings, so the setter refuses it and
    // reports false.
    EXPECT_FALSE(m_sim.SetString(GL_VIEWPORT, "x"));
    EXPECT_STREQ(reinterpret_cast<const char*>(pszOldVersion), "2.1.0 SimGL") << "returned strings stay valid";

    // The result tells whether the list changed: true when the name was there, false on the second
    // attempt. AddExtension below answers the same way for a name already listed.
    EXPECT_TRUE(m_sim.RemoveExtension("GL_EXT_framebuffer_blit"));
    EXPECT_FALSE(m_sim.RemoveExtension("GL_EXT_framebuffer_blit"));
    const std::string extensions = Text(GL_EXTENSIONS);
    EXPECT_EQ((" " + extensions + " ").find(" GL_EXT_framebuffer_blit "), std::string::npos);
    EXPECT_NE((" " + extensions + " ").find(" GL_EXT_framebuffer_object "), std::string::npos);
    // The model follows the string: separate draw and read bindings need the blit extension.
    EntryPoints().glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    // GL_DRAW_FRAMEBUFFER_EXT is a target that the blit extension brings, so with that name gone
    // the bind is refused as an unknown enum.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));

    EXPECT_TRUE(m_sim.AddExtension("GL_NVX_gpu_memory_info"));
    EXPECT_FALSE(m_sim.AddExtension("GL_NVX_gpu_memory_info"));
    EXPECT_NE(Text(GL_EXTENSIONS).find("GL_NVX_gpu_memory_info"), std::string::npos);
}

TEST_F(SimDriverTest, LimitsReachGlGet)
{
    MakeCurrentContext();
    const GLenum limits[] = {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB,
                             GL_MAX_TEXTURE_UNITS_ARB,
                             GL_MAX_TEXTURE_IMAGE_UNITS_ARB,
                             GL_MAX_TEXTURE_COORDS_ARB,
                             GL_MAX_SAMPLES_EXT,
                             GL_MAX_TEXTURE_SIZE,
                             GL_MAX_ATTRIB_STACK_DEPTH};
    // Runs parallel to limits: defaults[i] belongs to limits[i], so an entry added to one needs
    // its partner in the other at the same index.
    const GLint defaults[] = {16, 8, 16, 8, 4, 8192, 16};
    for (size_t i = 0; i < sizeof(limits) / sizeof(limits[0]); ++i)
    {
        EXPECT_EQ(Integer(limits[i]), defaults[i]) << std::hex << limits[i];
        // Each limit stays at 3 after its round, and the texture unit and attribute stack checks
        // after the loop depend on that.
        ASSERT_TRUE(m_sim.SetLimit(limits[i], 3));
        EXPECT_EQ(Integer(limits[i]), 3) << std::hex << limits[i];
    }
    EXPECT_FALSE(m_sim.SetLimit(GL_VIEWPORT, 3));

    // Three units now: the fourth is refused, and a fourth attribute push overflows.
    const GLEntryPoints& gl = EntryPoints();
    // Units count from 0, so GL_TEXTURE2_ARB is the third and the last one allowed by a limit of
    // 3.
    gl.glActiveTextureARB(GL_TEXTURE2_ARB);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.glActiveTextureARB(GL_TEXTURE3_ARB);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    for (int i = 0; i < 3; ++i)
        glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Three pushes just fill a stack of depth 3. Checking here shows that the overflow below comes
    // from the fourth push alone.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_OVERFLOW));
}

TEST_F(SimDriverTest, MemoryFiguresNeedTheirExtensions)
{
    const GLenum kDedicatedNvx = 0x9047, kAvailableNvx = 0x9049, kFreeAti = 0x87FC;
    const int kGpuRamAmd = 0x21A3;
    MakeCurrentContext();
    // The figures are set while their extensions are still absent. They are kept, and become
    // readable once the extension is in the list.
    m_sim.SetMemory(SimGLMemory::NvxDedicatedKB, 4194304);
    m_sim.SetMemory(SimGLMemory::NvxAvailableKB, 3000000);
    m_sim.SetMemory(SimGLMemory::AtiFreeKB, 262144);
    m_sim.SetMemory(SimGLMemory::AmdGpuRamMB, 2048);

    // Only the error matters here, so the returned value is dropped.
    Integer(kDedicatedNvx);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "no GL_NVX_gpu_memory_info by default";
    m_sim.AddExtension("GL_NVX_gpu_memory_info");
    EXPECT_EQ(Integer(kDedicatedNvx), 4194304);
    EXPECT_EQ(Integer(kAvailableNvx), 3000000);

    // The GL_ATI_meminfo query writes four integers, so a single GLint would be overrun. Only the
    // first one is checked.
    GLint free[4] = {-1, -1, -1, -1};
    glGetIntegerv(kFreeAti, free);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "no GL_ATI_meminfo by default";
    m_sim.AddExtension("GL_ATI_meminfo");
    glGetIntegerv(kFreeAti, free);
    EXPECT_EQ(free[0], 262144);

    // Shown before the first look-up of the test, so that the table finds them.
    m_sim.HideEntryPoint("wglGetGPUIDsAMD", false);
    m_sim.HideEntryPoint("wglGetGPUInfoAMD", false);
    const GLEntryPoints& gl = EntryPoints();
    UINT nId = 0;
    ASSERT_EQ(gl.wglGetGPUIDsAMD(1, &nId), 1u);
    ASSERT_NE(nId, 0u);
    UINT ram[4] = {0, 0, 0, 0};
    // The return value is the number of values written, 1 for the memory size, even though ram has
    // room for 4. A request that is refused gives -1, as the GL_FLOAT one below does.
    EXPECT_EQ(gl.wglGetGPUInfoAMD(nId, kGpuRamAmd, GL_UNSIGNED_INT, 4, ram), 1);
    EXPECT_EQ(ram[0], 2048u);
    EXPECT_EQ(gl.wglGetGPUInfoAMD(nId, kGpuRamAmd, GL_FLOAT, 4, ram), -1);
}

TEST_F(SimDriverTest, FailedAllocationsRaiseOutOfMemoryAndKeepTheObject)
{
    // Entry points are addresses in the driver: they stay valid across the resets below.
    MakeCurrentContext();
    const GLEntryPoints& gl = EntryPoints();
    // One row for each call that allocates storage. The loop runs the same steps on each: two
    // forced failures, then a success, with width telling whether the bound object has storage.
    struct Allocation
    {
        const char* pszName;
        std::function<void()> allocate;
        std::function<GLint()> width; // the size the object reports afterwards
    };
    // Shared by the width lambdas, which capture it by reference; it is declared before the table
    // so that it outlives them.
    GLint nValue = 0;
    const Allocation allocations[] = {
        {"glTexImage2D",
         [] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr); },
         [&] {
             glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nValue);
             return nValue;
         }},
        {"glBufferDataARB", [&] { gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, 8, nullptr, GL_STATIC_DRAW_ARB); },
         [&] {
             gl.glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &nValue);
             return nValue;
         }},
        {"glRenderbufferStorageEXT", [&] { gl.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 8, 8); },
         [&] {
             gl.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &nValue);
             return nValue;
         }},
        {"glRenderbufferStorageMultisampleEXT",
         [&] { gl.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, 4, GL_RGBA8, 8, 8); },
         [&] {
             gl.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &nValue);
             return nValue;
         }},
    };
    for (const Allocation& allocation : allocations)
    {
        // Starts each row from defaults. Reset also drops the contexts, so a new one has to be
        // made before the objects are bound again.
        m_sim.Reset();
        MakeCurrentContext();
        // Binding an unused name creates the object, so no glGen call is needed. All three kinds
        // are bound in each round, and the row's allocate and width work on whichever they need.
        glBindTexture(GL_TEXTURE_2D, 1);
        gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
        gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 1);
        m_sim.FailAllocations(2);
        for (int i = 0; i < 2; ++i)
        {
            allocation.allocate();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY)) << allocation.pszName;
            EXPECT_EQ(allocation.width(), 0) << allocation.pszName << ": no storage after a failure";
        }
        // The third call uses the same object without binding it again. Its success shows that the
        // failure count of 2 is used up and that the object survived the failures.
        allocation.allocate();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << allocation.pszName;
        EXPECT_EQ(allocation.width(), 8) << allocation.pszName;
    }
}

TEST_F(SimDriverTest, FaultInsideAChosenFunction)
{
    MakeCurrentContext();
    // Armed before the texture exists, which is harmless: the fault waits for the next
    // glDeleteTextures and leaves glBindTexture alone.
    m_sim.FaultIn("glDeleteTextures", 1);
    const GLuint nTexture = 7;
    glBindTexture(GL_TEXTURE_2D, nTexture);
    EXPECT_TRUE(Faults([&] { glDeleteTextures(1, &nTexture); }));
    EXPECT_EQ(m_sim.CallCount("glDeleteTextures"), 1) << "counted and logged before the fault";
    EXPECT_TRUE(glIsTexture(nTexture)) << "the faulting call did nothing";

    // The driver holds no lock after the fault: another thread and the next call go through.
    std::thread other([&] { EXPECT_EQ(m_sim.LiveContexts(), 1); });
    // If the other thread had to wait for a lock left held, the test would hang in this join
    // instead of failing an expectation.
    other.join();
    EXPECT_FALSE(Faults([&] { glDeleteTextures(1, &nTexture); })) << "only the next call faults";
    EXPECT_FALSE(glIsTexture(nTexture));
}

TEST_F(SimDriverTest, QueryResultsAndAvailability)
{
    MakeCurrentContext();
    const GLEntryPoints& gl = EntryPoints();
    GLuint queries[2] = {0, 0};
    gl.glGenQueriesARB(2, queries);

    // The last argument is how many availability polls answer "not yet" before the result is
    // ready: 2 here gives the sequence 0, 0, 1 checked below, and 0 makes the timer result
    // available at once.
    ASSERT_TRUE(m_sim.SetQueryResult(GL_SAMPLES_PASSED_ARB, 1234, 2));
    // Larger than 32 bits can hold, so a result cut short anywhere on the way would show.
    const long long nLong = 5000000000LL;
    ASSERT_TRUE(m_sim.SetQueryResult(GL_TIME_ELAPSED_EXT, nLong, 0));
    EXPECT_FALSE(m_sim.SetQueryResult(GL_TEXTURE_2D, 1, 0));
    gl.glBeginQueryARB(GL_SAMPLES_PASSED_ARB, queries[0]);
    // The two queries overlap, which is allowed because they have different targets.
    gl.glBeginQueryARB(GL_TIME_ELAPSED_EXT, queries[1]);
    gl.glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    gl.glEndQueryARB(GL_TIME_ELAPSED_EXT);

    GLint nAvailable = -1;
    for (GLint expected : {0, 0, 1})
    {
        gl.glGetQueryObjectivARB(queries[0], GL_QUERY_RESULT_AVAILABLE_ARB, &nAvailable);
        EXPECT_EQ(nAvailable, expected);
    }
    GLint nSamples = 0;
    gl.glGetQueryObjectivARB(queries[0], GL_QUERY_RESULT_ARB, &nSamples);
    EXPECT_EQ(nSamples, 1234);

    GLint64EXT nTime = 0;
    gl.glGetQueryObjecti64vEXT(queries[1], GL_QUERY_RESULT_ARB, &nTime);
    EXPECT_EQ(nTime, nLong) << "64-bit results come back whole";
    GLint nClamped = 0;
    gl.glGetQueryObjectivARB(queries[1], GL_QUERY_RESULT_ARB, &nClamped);
    // Clamping gives 2147483647, the largest GLint. Simply dropping the upper half of 5000000000
    // would have given 705032704, a plausible but wrong time.
    EXPECT_EQ(nClamped, 0x7FFFFFFF) << "and clamp in 32 bits";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimDriverTest, CallCountsAndOrderedLog)
{
    MakeCurrentContext();
    const GLEntryPoints& gl = EntryPoints();
    // Created before the log is cleared, so that the handle is available below without its
    // creation appearing among the expected lines.
    const GLhandleARB hProgram = gl.glCreateProgramObjectARB();
    m_sim.ClearCalls();
    EXPECT_TRUE(m_sim.CallLog().empty());
    EXPECT_EQ(m_sim.CallCount("glCreateProgramObjectARB"), 0);

    const GLuint nTexture = 3;
    glBindTexture(GL_TEXTURE_2D, nTexture);
    glDeleteTextures(1, &nTexture);
    gl.glGetUniformLocationARB(hProgram, "color");
    // The target is invalid, but the call must still be logged: the log records what was called,
    // not what succeeded.
    glBindTexture(0x1234, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 2, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    glClearColor(0.5f, 0.0f, 1.0f, 0.25f);
    wglMakeCurrent(nullptr, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0); // no context: logged all the same

    char szMakeCurrent[64];
    // C runtimes print a null pointer with %p in different ways, so the expected line is formatted
    // at run time instead of being spelled out.
    std::snprintf(szMakeCurrent, sizeof(szMakeCurrent), "wglMakeCurrent(%p, %p)", static_cast<void*>(nullptr),
                  static_cast<void*>(nullptr));
    // Enums are written as hexadecimal padded to four digits, arrays in braces, strings in quotes,
    // a null pointer as null, and floats without trailing zeros. vector equality makes both the
    // order and the number of calls count.
    const std::vector<std::string> expected = {
        "glBindTexture(0x0de1, 3)",
        "glDeleteTextures(1, {3})",
        "glGetUniformLocationARB(" + std::to_string(hProgram) + ", \"color\")",
        "glBindTexture(0x1234, 0)",
        "glTexImage2D(0x0de1, 0, 0x8058, 4, 2, 0, 0x80e1, 0x1401, null)",
        "glClearColor(0.5, 0, 1, 0.25)",
        szMakeCurrent,
        "glBindTexture(0x0de1, 0)",
    };
    EXPECT_EQ(m_sim.CallLog(), expected);
    // The three are the valid bind, the one with the bad target and the one without a context.
    EXPECT_EQ(m_sim.CallCount("glBindTexture"), 3);
    EXPECT_EQ(m_sim.CallCount("wglMakeCurrent"), 1);
    EXPECT_EQ(m_sim.CallCount("glFinish"), 0);
}

TEST_F(SimDriverTest, LiveObjectAndContextCounts)
{
    const HGLRC hContext = MakeCurrentContext();
    EXPECT_EQ(m_sim.LiveContexts(), 1);
    GLuint nTextures[3];
    glGenTextures(3, nTextures);
    const GLEntryPoints& gl = EntryPoints();
    GLuint nBuffer = 0, nFramebuffer = 0, nRenderbuffer = 0, nQuery = 0;
    gl.glGenBuffersARB(1, &nBuffer);
    gl.glGenFramebuffersEXT(1, &nFramebuffer);
    gl.glGenRenderbuffersEXT(1, &nRenderbuffer);
    gl.glGenQueriesARB(1, &nQuery);
    const GLhandleARB hShader = gl.glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    gl.glCreateProgramObjectARB();

    const std::pair<SimGLObject, int> counts[] = {{SimGLObject::Textures, 3},     {SimGLObject::Buffers, 1},
                                                  {SimGLObject::Framebuffers, 1}, {SimGLObject::Renderbuffers, 1},
                                                  {SimGLObject::Shaders, 1},      {SimGLObject::Programs, 1},
                                                  {SimGLObject::Queries, 1}};
    for (const auto& count : counts)
        EXPECT_EQ(m_sim.LiveObjects(count.first), count.second) << static_cast<int>(count.first);

    // Takes the first two of the three names, which leaves one live.
    glDeleteTextures(2, nTextures);
    // The shader is attached to no program, so it goes at once instead of waiting to be detached.
    gl.glDeleteObjectARB(hShader);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 1);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Shaders), 0);

    // Created but not made current. It keeps one context alive after the first is deleted, so the
    // zero counts below show that objects belong to their own context and are not shared.
    m_window.CreateContext();
    EXPECT_EQ(m_sim.LiveContexts(), 2);
    wglDeleteContext(hContext);
    EXPECT_EQ(m_sim.LiveContexts(), 1);
    for (const auto& count : counts)
        EXPECT_EQ(m_sim.LiveObjects(count.first), 0) << "gone with their context: " << static_cast<int>(count.first);
}

TEST_F(SimDriverTest, DeletedNamesComeBackOnlyWhenAsked)
{
    MakeCurrentContext();
    // Both passes run on one context, so the second starts with the first one's names. Say the
    // first pass gets 1, 2, 3, frees 2 and gets 4; the second then gets 2, 5, 6, frees 5 and must
    // be given 5 back.
    for (bool bReuse : {false, true})
    {
        m_sim.ReuseNames(bReuse);
        GLuint anNames[3] = {};
        glGenTextures(3, anNames);
        // The middle name is freed, so that a reused name is below anNames[2] and a fresh one
        // above it.
        glDeleteTextures(1, &anNames[1]);
        GLuint nNext = 0;
        glGenTextures(1, &nNext);
        if (bReuse)
            EXPECT_EQ(nNext, anNames[1]) << "the lowest free name";
        else
            EXPECT_GT(nNext, anNames[2]) << "never handed out twice";
    }
}

// Disturbs each kind of setting, resets once, then checks them one by one through ordinary GL
// calls.
TEST_F(SimDriverTest, ResetRestoresEverything)
{
    MakeCurrentContext();
    m_sim.SetString(GL_VERSION, "1.3.1");
    m_sim.RemoveExtension("GL_ARB_multitexture");
    m_sim.SetLimit(GL_MAX_SAMPLES_EXT, 0);
    m_sim.HideEntryPoint("glActiveTextureARB");
    m_sim.QueueError(GL_OUT_OF_MEMORY);
    m_sim.FailAllocations(5);
    m_sim.FailMakeCurrent(5, ERROR_BUSY);
    // From here until Reset, no glGetError may be called, as it would raise a real access
    // violation outside Faults.
    m_sim.FaultIn("glGetError", 5);
    m_sim.ReuseNames();
    // Puts one more call in the log before the reset, which must leave the log empty.
    glFlush();

    m_sim.Reset();
    EXPECT_EQ(m_sim.LiveContexts(), 0) << "every context is gone";
    EXPECT_TRUE(m_sim.CallLog().empty());
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "the thread's old context does not come back";
    // Clears whatever the checks above may have logged, so the count below covers only the new
    // context.
    m_sim.ClearCalls();

    MakeCurrentContext();
    EXPECT_EQ(m_sim.CallCount("wglMakeCurrent"), 1) << "no failing wglMakeCurrent left";
    EXPECT_EQ(Text(GL_VERSION), "2.1.0 SimGL");
    EXPECT_NE(Text(GL_EXTENSIONS).find("GL_ARB_multitexture"), std::string::npos);
    EXPECT_EQ(Integer(GL_MAX_SAMPLES_EXT), 4);
    EXPECT_NE(wglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no queued error and no fault";
    // No texture is bound, so this allocates storage for the default texture; any of the five
    // failures still pending would surface as GL_OUT_OF_MEMORY.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no failing allocation";
    GLuint anNames[2] = {};
    glGenTextures(2, anNames);
    // Frees the lower of two names. With reuse still on, the next name would be this one, which is
    // smaller than anNames[1], and the last check would fail.
    glDeleteTextures(1, &anNames[0]);
    GLuint nNext = 0;
    glGenTextures(1, &nNext);
    EXPECT_GT(nNext, anNames[1]) << "names are not reused";
}
