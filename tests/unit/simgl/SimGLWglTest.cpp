// The simulated driver's platform side: what it imports, the hidden-window path through Wine's
// gdi32, contexts on two threads, share groups and their names, WGL errors, the entry-point table.
#include "support/SimDriverTest.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Import tables may spell DLL names in either case, so names are lowered before they are compared
// with a lower-case list. The text is taken by value and changed in place.
std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The DLL names in the import directory of a loaded module.
std::vector<std::string> ImportedDlls(HMODULE hModule)
{
    // A module handle is the address at which the image is mapped, so the relative addresses in
    // its headers can be added to pBase directly.
    const BYTE* pBase = reinterpret_cast<const BYTE*>(hModule);
    const IMAGE_DOS_HEADER* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    const IMAGE_NT_HEADERS* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    // The descriptor array ends with an entry whose Name is 0. A module without an import
    // directory has address 0; that is tested before pImport is read, and the result is then
    // empty.
    for (const IMAGE_IMPORT_DESCRIPTOR* pImport =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + directory.VirtualAddress);
         directory.VirtualAddress && pImport->Name; ++pImport)
        names.push_back(Lower(reinterpret_cast<const char*>(pBase + pImport->Name)));
    return names;
}

// The 67 entry points of the library's extension table, in its order.
const char* const kExtensionTable[] = {
    "glCreateShaderObjectARB",
    "glCreateProgramObjectARB",
    "glShaderSourceARB",
    "glCompileShaderARB",
    "glGetObjectParameterivARB",
    "glAttachObjectARB",
    "glDeleteObjectARB",
    "glLinkProgramARB",
    "glDeleteProgramsARB",
    "glGetActiveUniformARB",
    "glGetInfoLogARB",
    "glUseProgramObjectARB",
    "glGetUniformLocationARB",
    "glUniform1fARB",
    "glUniform2fARB",
    "glUniform3fARB",
    "glUniform4fARB",
    "glUniform1iARB",
    "glUniform2iARB",
    "glUniform3iARB",
    "glUniform4iARB",
    "glUniformMatrix2fvARB",
    "glUniformMatrix3fvARB",
    "glUniformMatrix4fvARB",
    "glGetAttribLocationARB",
    "glGenFramebuffersEXT",
    "glBindFramebufferEXT",
    "glFramebufferTexture2DEXT",
    "glCheckFramebufferStatusEXT",
    "glDeleteFramebuffersEXT",
    "glGenRenderbuffersEXT",
    "glBindRenderbufferEXT",
    "glRenderbufferStorageEXT",
    "glFramebufferRenderbufferEXT",
    "glDeleteRenderbuffersEXT",
    "glBlitFramebufferEXT",
    "glRenderbufferStorageMultisampleEXT",
    "glActiveTextureARB",
    "glMultiTexCoord2fARB",
    "glBlendColorEXT",
    "glBlendEquationEXT",
    "glBlendFuncSeparateEXT",
    "glBlendEquationSeparateEXT",
    "glGenQueriesARB",
    "glDeleteQueriesARB",
    "glBeginQueryARB",
    "glEndQueryARB",
    "glGetQueryObjectivARB",
    "glGetQueryObjecti64vEXT",
    "glGenBuffersARB",
    "glBindBufferARB",
    "glBufferDataARB",
    "glBufferSubDataARB",
    "glGetBufferSubDataARB",
    "glMapBufferARB",
    "glUnmapBufferARB",
    "glDeleteBuffersARB",
    "glVertexAttribPointerARB",
    "glEnableVertexAttribArrayARB",
    "glDisableVertexAttribArrayARB",
    "glBindAttribLocationARB",
    "glGetProgramivARB",
    "glDrawArraysInstancedEXT",
    "glDrawElementsInstancedEXT",
    "glProgramParameteriEXT",
    "wglGetGPUIDsAMD",
    "wglGetGPUInfoAMD",
};

// Runs f on a thread of its own and waits for it.
void OnOtherThread(const std::function<void()>& f)
{
    // The join lets callers pass lambdas that capture their locals by reference, and it ensures
    // that the checks after the call see the finished work of the thread.
    std::thread thread(f);
    thread.join();
}
} // namespace

TEST_F(SimDriverTest, ImportsOnlySystemDlls)
{
    const std::vector<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll"};
    // GetModuleHandleA only finds a module that is already loaded. The assertion below keeps an
    // empty list from passing the loop unchecked.
    const std::vector<std::string> imported = ImportedDlls(GetModuleHandleA("opengl32.dll"));
    ASSERT_FALSE(imported.empty());
    for (const std::string& name : imported)
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name;
}

TEST_F(SimDriverTest, HiddenWindowGetsPixelFormatThroughGdi)
{
    // ChoosePixelFormat and SetPixelFormat of gdi32 reached the driver's WGL functions.
    EXPECT_EQ(GetPixelFormat(m_window.DeviceContext()), m_window.PixelFormat());
    EXPECT_GT(m_sim.CallCount("wglChoosePixelFormat"), 0);
    EXPECT_GT(m_sim.CallCount("wglSetPixelFormat"), 0);
    PIXELFORMATDESCRIPTOR pfd = {};
    // DescribePixelFormat returns the highest format index of the device, so 2 means the driver
    // offers two formats. It also fills pfd, which the SetPixelFormat calls below pass on.
    ASSERT_EQ(DescribePixelFormat(m_window.DeviceContext(), m_window.PixelFormat(), sizeof(pfd), &pfd), 2);
    EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_EQ(pfd.cColorBits, 32);
    EXPECT_EQ(pfd.cDepthBits, 24);
    EXPECT_TRUE(SwapBuffers(m_window.DeviceContext()));

    // A window keeps its first format.
    EXPECT_FALSE(SetPixelFormat(m_window.DeviceContext(), 2, &pfd));
    // Setting the format the window already has is accepted. The refused call above therefore
    // depends on the window holding a format other than 2.
    EXPECT_TRUE(SetPixelFormat(m_window.DeviceContext(), m_window.PixelFormat(), &pfd));
}

TEST_F(SimDriverTest, SharedContextsOnTwoThreads)
{
    const HDC hDC = m_window.DeviceContext();
    const HGLRC hFirst = m_window.CreateContext();
    const HGLRC hSecond = m_window.CreateContext();
    // Sharing is set up before objects exist, since a destination that already owns some is
    // refused.
    ASSERT_TRUE(wglShareLists(hFirst, hSecond));
    ASSERT_TRUE(wglMakeCurrent(hDC, hFirst));
    GLuint nTexture = 0;
    glGenTextures(1, &nTexture);
    // The bind is needed for glIsTexture on the other thread: a name that was only generated is
    // not yet a texture to that call.
    glBindTexture(GL_TEXTURE_2D, nTexture);

    OnOtherThread([&] {
        EXPECT_EQ(wglGetCurrentContext(), nullptr) << "the current context is per thread";
        // The last error is cleared before each failing call, so that a value left by an earlier
        // one cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(wglMakeCurrent(hDC, hFirst));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
        SetLastError(0);
        EXPECT_FALSE(wglDeleteContext(hFirst)) << "a context current on another thread cannot be deleted";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));

        // A failed assertion in here leaves only the lambda; the main thread still goes on with
        // its own checks.
        ASSERT_TRUE(wglMakeCurrent(hDC, hSecond));
        EXPECT_EQ(wglGetCurrentContext(), hSecond);
        EXPECT_EQ(wglGetCurrentDC(), hDC);
        EXPECT_TRUE(glIsTexture(nTexture)) << "the shared context sees the texture";
        // The context is released while its thread still runs, because the main thread deletes
        // hSecond later and a context current on another thread cannot be deleted.
        EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    });

    EXPECT_EQ(wglGetCurrentContext(), hFirst);
    EXPECT_TRUE(wglDeleteContext(hFirst));
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "deleting the current context leaves none current";
    // Only hSecond is left. It keeps the share group alive, and with it the texture that was
    // created through hFirst.
    EXPECT_EQ(m_sim.LiveContexts(), 1);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 1) << "the share group lives on with its other context";
    EXPECT_TRUE(wglDeleteContext(hSecond));
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0) << "the share group died with its last context";
}

TEST_F(SimDriverTest, ShareListsRefusesDestinationWithObjects)
{
    const HGLRC hSource = m_window.CreateContext();
    const HGLRC hDestination = MakeCurrentContext();
    GLuint nTexture = 0;
    // The name is never bound, so this checks that generating alone is enough to block sharing.
    // The second argument of wglShareLists is the context that joins, and so the one that must own
    // nothing.
    glGenTextures(1, &nTexture);
    EXPECT_FALSE(wglShareLists(hSource, hDestination)) << "a generated name is an object of its own";

    const HGLRC hEmpty = m_window.CreateContext();
    // This puts hEmpty into the group of hSource. The next call would move it to another group and
    // is refused; repeating this same pair changes nothing and succeeds.
    EXPECT_TRUE(wglShareLists(hSource, hEmpty));
    EXPECT_FALSE(wglShareLists(hDestination, hEmpty)) << "already shares with another context";
    EXPECT_TRUE(wglShareLists(hSource, hEmpty)) << "same group";
}

TEST_F(SimDriverTest, NamesLivePerShareGroupAndQueriesPerContext)
{
    const HDC hDC = m_window.DeviceContext();
    const HGLRC hFirst = m_window.CreateContext();
    const HGLRC hShared = m_window.CreateContext();
    const HGLRC hAlone = m_window.CreateContext();
    ASSERT_TRUE(wglShareLists(hFirst, hShared));
    ASSERT_TRUE(wglMakeCurrent(hDC, hFirst));
    const GLEntryPoints& gl = EntryPoints();
    struct Kind
    {
        const char* pszGen;
        PFNGLGENBUFFERSARBPROC pfnGen; // all gen functions share this signature
        // True for queries, whose names start at 1 in each context even when the contexts share
        // their other objects.
        bool bPerContext;
    };
    const Kind kinds[] = {{"glGenBuffersARB", gl.glGenBuffersARB, false},
                          {"glGenFramebuffersEXT", gl.glGenFramebuffersEXT, false},
                          {"glGenRenderbuffersEXT", gl.glGenRenderbuffersEXT, false},
                          {"glGenQueriesARB", gl.glGenQueriesARB, true}};
    // Makes hContext current and leaves it so, then returns one new name. A null pfnGen stands for
    // textures, because glGenTextures is a core function called directly and not through the
    // table.
    const auto genIn = [&](HGLRC hContext, PFNGLGENBUFFERSARBPROC pfnGen) {
        wglMakeCurrent(hDC, hContext);
        GLuint nName = 0;
        if (pfnGen)
            pfnGen(1, &nName);
        else
            glGenTextures(1, &nName);
        return nName;
    };

    // hFirst and hShared draw from one set of names and get 1 and 2, while hAlone has its own set
    // and starts at 1 again. The loop expects the same of the other shared kinds.
    EXPECT_EQ(genIn(hFirst, nullptr), 1u);
    EXPECT_EQ(genIn(hShared, nullptr), 2u) << "textures";
    EXPECT_EQ(genIn(hAlone, nullptr), 1u) << "textures";
    for (const Kind& kind : kinds)
    {
        EXPECT_EQ(genIn(hFirst, kind.pfnGen), 1u) << kind.pszGen;
        EXPECT_EQ(genIn(hShared, kind.pfnGen), kind.bPerContext ? 1u : 2u) << kind.pszGen;
        EXPECT_EQ(genIn(hAlone, kind.pfnGen), 1u) << kind.pszGen;
    }
    // The calls above left hAlone current, so hFirst is selected again to create the program in
    // its share group.
    wglMakeCurrent(hDC, hFirst);
    const GLhandleARB hProgram = gl.glCreateProgramObjectARB();
    wglMakeCurrent(hDC, hShared);
    GLint nType = 0;
    gl.glGetObjectParameterivARB(hProgram, GL_OBJECT_TYPE_ARB, &nType);
    EXPECT_EQ(nType, GL_PROGRAM_OBJECT_ARB) << "program objects are shared";
    wglMakeCurrent(hDC, hAlone);
    // nType still holds the program type from the read before, so only the error tells that this
    // call failed. Errors belong to the context, so it must be read while hAlone is current.
    gl.glGetObjectParameterivARB(hProgram, GL_OBJECT_TYPE_ARB, &nType);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE)) << "and unknown to other share groups";
}

TEST_F(SimDriverTest, WglErrorsAsOnWindows)
{
    // A new memory DC has had no pixel format set, which is what wglCreateContext needs first.
    const HDC hMemoryDC = CreateCompatibleDC(nullptr);
    SetLastError(0);
    EXPECT_EQ(wglCreateContext(hMemoryDC), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT)) << "no pixel format on the DC";
    DeleteDC(hMemoryDC);

    // No call here created this handle, so making it current and deleting it must both fail.
    const HGLRC hBogus = reinterpret_cast<HGLRC>(static_cast<INT_PTR>(0x1234));
    SetLastError(0);
    EXPECT_FALSE(wglMakeCurrent(m_window.DeviceContext(), hBogus));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(wglDeleteContext(hBogus));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // This has to come before a context is made current. The same call at the end of the test
    // succeeds because there is one to release.
    EXPECT_FALSE(wglMakeCurrent(nullptr, nullptr)) << "nothing to release, as on Wine";

    const HGLRC hContext = m_window.CreateContext();
    EXPECT_FALSE(wglMakeCurrent(nullptr, hContext));
    EXPECT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hContext));
    EXPECT_TRUE(wglMakeCurrent(m_window.DeviceContext(), hContext)) << "again on the same thread";
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
}

TEST_F(SimDriverTest, NothingWithoutCurrentContext)
{
    // The fixture makes no context current by itself, so the body runs in the state that a thread
    // starts in.
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "as Wine's opengl32 reports";
    // Extension functions are looked up through the current context. The same name is found in the
    // table test, which makes a context current first.
    EXPECT_EQ(wglGetProcAddress("glGenBuffersARB"), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
}

TEST_F(SimDriverTest, ServesEveryEntryPointOfTheExtensionTable)
{
    MakeCurrentContext();
    // Passing false makes the entry point visible. Both AMD names are part of the table, so they
    // have to be served before the loop asks for them.
    m_sim.HideEntryPoint("wglGetGPUIDsAMD", false);
    m_sim.HideEntryPoint("wglGetGPUInfoAMD", false);
    for (const char* pszName : kExtensionTable)
        EXPECT_NE(wglGetProcAddress(pszName), nullptr) << pszName;
    // Only the ARB spelling is in the table; the plain name is not treated as an alias of it.
    EXPECT_EQ(wglGetProcAddress("glGenBuffers"), nullptr) << "only the names the driver serves";
    EXPECT_EQ(wglGetProcAddress("glBindTexture"), nullptr) << "core 1.1 functions are exports, not extensions";
}
