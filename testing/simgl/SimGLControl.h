// Test-side access to the simulated driver's control API. The simulated opengl32.dll exports its
// control functions under the prefix "simgl"; SimGLControl finds them in the opengl32.dll loaded
// in this process, so a test drives the driver in a line or two:
//
//     SimGLControl sim;                       // ASSERT_TRUE(sim.IsLoaded()) in a fixture
//     sim.Reset();
//     sim.HideEntryPoint("glBlitFramebufferEXT");
//     sim.RemoveExtension("GL_EXT_framebuffer_blit");
//     sim.QueueError(GL_OUT_OF_MEMORY);
//     sim.FailMakeCurrent(3, ERROR_BUSY);
//     ... run the code under test ...
//     EXPECT_EQ(1, sim.CallCount("glBindTexture"));
//     EXPECT_EQ(0, sim.LiveObjects(SimGLObject::Textures));
//
// How the driver behaves:
// - Its configuration (strings, limits, hidden entry points, memory figures, query results and the
//   injected failures) is process-wide and read at the moment of each GL or WGL call, so a change
//   affects contexts that exist already. Reset() restores the defaults below.
// - Defaults describe a capable desktop driver: GL_VERSION "2.1.0 SimGL", GL_VENDOR "SimGL",
//   GL_RENDERER "SimGL Virtual Device", GL_SHADING_LANGUAGE_VERSION "1.20"; every extension the
//   library reads except the vendor memory ones (no GL_NVX_gpu_memory_info, no GL_ATI_meminfo);
//   wglGetGPUIDsAMD and wglGetGPUInfoAMD hidden; 16 combined texture image units, 8 texture units,
//   16 texture image units, 8 texture coordinates, GL_MAX_SAMPLES 4.
// - Object names live per share group (textures, buffers, render buffers, framebuffers, shader
//   and program objects, as Mesa shares them); query objects live per context. Names are never
//   reused within a share group. Live-object counts count names that are generated or created
//   and not yet deleted, over all share groups; a share group dies with its last context.
// - What the GL model does beyond GL's own rules: a shader fails to compile when its source holds
//   an #error directive (the info log names it); a program fails to link when an attached shader
//   is not compiled, or when it has a geometry shader and GL_GEOMETRY_VERTICES_OUT_EXT is 0; every
//   uniform and attribute declared in the sources is active (arrays reported as "name[0]", used
//   built-in matrices such as gl_ModelViewMatrix listed last, with location -1); attributes take
//   their bound locations, the others the lowest free ones. Nothing is rasterised: glClear,
//   glTexImage2D/glTexSubImage2D, glBlitFramebufferEXT (always nearest sampling) and the pixel
//   store decide what glReadPixels and glGetTexImage return, exactly to the precision of the
//   internal format; pixels outside an image read as 0. Without a current context GL calls do
//   nothing, glGetString returns null and glGetError returns GL_INVALID_OPERATION (as Wine does);
//   wglMakeCurrent(NULL, NULL) with nothing current returns FALSE (as Wine does).
// - Every exported GL and WGL call is counted and logged before it runs, also when it then fails
//   or has no current context. A log line is the function name and its arguments: enumerants as
//   4-digit hex, numbers in decimal, strings quoted, memory as ptr or null, name arrays in braces:
//       glBindTexture(0x0de1, 3)   glDeleteTextures(1, {3})   glGetUniformLocationARB(5, "color")
//   The log keeps the newest 100000 lines.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <string>
#include <vector>

// Video-memory figures the vendor extensions report (kilobytes, except the AMD figure).
enum class SimGLMemory : int
{
    NvxDedicatedKB = 0, // GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX (0x9047), also 0x9048
    NvxAvailableKB = 1, // GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX (0x9049)
    AtiFreeKB = 2,      // first value of GL_TEXTURE_FREE_MEMORY_ATI (0x87FC)
    AmdGpuRamMB = 3,    // WGL_GPU_RAM_AMD (0x21A3) of the one GPU wglGetGPUIDsAMD reports
};

// Kinds of GL object the driver counts.
enum class SimGLObject : int
{
    Textures = 0,
    Buffers = 1,
    Framebuffers = 2,
    Renderbuffers = 3,
    Shaders = 4,
    Programs = 5,
    Queries = 6,
};

class SimGLControl
{
public:
    // Resolves the control functions from the opengl32.dll of this process.
    SimGLControl();

    // True when every control function was found: the simulated driver is the opengl32.dll here.
    bool IsLoaded() const;

    // Defaults back, call counts and log cleared, injected failures and queued errors dropped, and
    // every context with its objects destroyed (handles held by the test become invalid).
    void Reset() const;

    // GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION or GL_EXTENSIONS; null
    // restores the default. False for any other name.
    bool SetString(GLenum name, const char* pszValue) const;
    // Add or remove one whole word of the extension string; false when nothing changed.
    bool AddExtension(const char* pszName) const;
    bool RemoveExtension(const char* pszName) const;
    // A driver without pixel pack and unpack bindings: GL 2.0 (they are core from 2.1), naming
    // neither ARB_ nor EXT_pixel_buffer_object.
    bool RemovePixelBuffers() const;

    // An implementation limit read by glGet: GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, GL_MAX_TEXTURE_UNITS,
    // GL_MAX_TEXTURE_IMAGE_UNITS, GL_MAX_TEXTURE_COORDS, GL_MAX_SAMPLES, GL_MAX_TEXTURE_SIZE,
    // GL_MAX_RENDERBUFFER_SIZE_EXT, GL_MAX_COLOR_ATTACHMENTS_EXT, GL_MAX_VERTEX_ATTRIBS_ARB, the four
    // stack depths (modelview, projection, texture, attribute), GL_MAX_VIEWPORT_DIMS (both values)
    // and GL_MAX_GEOMETRY_OUTPUT_VERTICES_EXT. False for other names. The model honours the limits:
    // glActiveTextureARB accepts units below max(combined units, texture coordinates), at most 64.
    bool SetLimit(GLenum name, GLint nValue) const;

    // A hidden entry point makes wglGetProcAddress return null for that name.
    void HideEntryPoint(const char* pszName, bool bHidden = true) const;

    // A memory figure; the matching extension (or the AMD entry points) must be present for GL to
    // report it. Defaults: NVX 1048576 and 786432 KB, ATI 524288 KB, AMD 1024 MB.
    void SetMemory(SimGLMemory kind, GLint nValue) const;

    // Errors returned by the next glGetError calls of whatever context is current, in this order,
    // before that context's own error flag.
    void QueueError(GLenum error) const;

    // The next nCount storage allocations (glTexImage2D, glBufferDataARB, glRenderbufferStorageEXT
    // and its multisample form) raise GL_OUT_OF_MEMORY and leave the object as it was.
    void FailAllocations(int nCount) const;
    // glGen* hands out the lowest free name, so that a deleted name comes back, as with many drivers.
    void ReuseNames(bool bReuse = true) const;

    // The next nCount wglMakeCurrent calls (any arguments) return FALSE with dwError as last error
    // and change nothing.
    void FailMakeCurrent(int nCount, DWORD dwError = ERROR_BUSY) const;

    // The next nCount calls of the named GL or WGL function raise a real access violation (a write
    // through a null pointer) after being counted and logged, and before they take any lock.
    void FaultIn(const char* pszFunction, int nCount = 1) const;

    // The result that queries ended on target (GL_SAMPLES_PASSED_ARB or GL_TIME_ELAPSED_EXT) report,
    // and how many GL_QUERY_RESULT_AVAILABLE_ARB reads say 0 before the result becomes available.
    // Defaults: 0 and 0. A read of GL_QUERY_RESULT makes the result available at once.
    bool SetQueryResult(GLenum target, long long nValue, int nPendingReads = 0) const;

    // Calls of the named function since the last Reset or ClearCalls.
    long CallCount(const char* pszFunction) const;
    // The ordered call log, one line per call.
    std::vector<std::string> CallLog() const;
    // Empties the call log and the call counts.
    void ClearCalls() const;

    // Live objects of one kind over all share groups, and live contexts.
    int LiveObjects(SimGLObject kind) const;
    int LiveContexts() const;

private:
    typedef void(WINAPI* PFNRESET)();
    typedef BOOL(WINAPI* PFNSETSTRING)(GLenum, const char*);
    typedef BOOL(WINAPI* PFNSETEXTENSION)(const char*, BOOL);
    typedef BOOL(WINAPI* PFNSETLIMIT)(GLenum, GLint);
    typedef void(WINAPI* PFNHIDEENTRYPOINT)(const char*, BOOL);
    typedef void(WINAPI* PFNSETMEMORY)(int, GLint);
    typedef void(WINAPI* PFNQUEUEERROR)(GLenum);
    typedef void(WINAPI* PFNFAILALLOCATIONS)(int);
    typedef void(WINAPI* PFNREUSENAMES)(BOOL);
    typedef void(WINAPI* PFNFAILMAKECURRENT)(int, DWORD);
    typedef void(WINAPI* PFNFAULTIN)(const char*, int);
    typedef BOOL(WINAPI* PFNSETQUERYRESULT)(GLenum, long long, int);
    typedef LONG(WINAPI* PFNCALLCOUNT)(const char*);
    typedef int(WINAPI* PFNCALLLOG)(char*, int);
    typedef void(WINAPI* PFNCLEARCALLS)();
    typedef int(WINAPI* PFNLIVEOBJECTS)(int);
    typedef int(WINAPI* PFNLIVECONTEXTS)();

    PFNRESET m_pfnReset;
    PFNSETSTRING m_pfnSetString;
    PFNSETEXTENSION m_pfnSetExtension;
    PFNSETLIMIT m_pfnSetLimit;
    PFNHIDEENTRYPOINT m_pfnHideEntryPoint;
    PFNSETMEMORY m_pfnSetMemory;
    PFNQUEUEERROR m_pfnQueueError;
    PFNFAILALLOCATIONS m_pfnFailAllocations;
    PFNREUSENAMES m_pfnReuseNames;
    PFNFAILMAKECURRENT m_pfnFailMakeCurrent;
    PFNFAULTIN m_pfnFaultIn;
    PFNSETQUERYRESULT m_pfnSetQueryResult;
    PFNCALLCOUNT m_pfnCallCount;
    PFNCALLLOG m_pfnCallLog;
    PFNCLEARCALLS m_pfnClearCalls;
    PFNLIVEOBJECTS m_pfnLiveObjects;
    PFNLIVECONTEXTS m_pfnLiveContexts;
    bool m_bLoaded;
};
