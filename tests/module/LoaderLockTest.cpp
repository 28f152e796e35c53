// Warden.dll called under the loader lock and unloaded while its window thread is busy, with plug-in
// DLLs of the test's own (plugin/LoaderLockPlugin.cpp). Each scenario runs in a child process of its own
// with a time limit, so that a hang or a crash fails its test rather than stopping the suite: the
// scenarios are this executable's disabled tests, which the parent runs one at a time.
#include "support/ChildProcess.h"
#include "support/InvisibleWindows.h"
#include "support/WardenLibrary.h"

#include <gtest/gtest.h>

#include <winternl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const DWORD kScenarioTimeoutMs = 60000;
const DWORD kStepTimeoutMs = 10000;
const char kPlugin[] = "loader_lock_plugin.dll";
const char kScenarioPrefix[] = "LoaderLockScenario.DISABLED_";

std::string OwnPath()
{
    char szPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
    return szPath;
}

// The scenario's output when it did not pass in time; empty when it did.
std::string RunScenario(const std::string& name)
{
    std::string output;
    const int nExit = RunChildProcess(OwnPath(), {"--gtest_also_run_disabled_tests", std::string("--gtest_filter=") + kScenarioPrefix + name},
                                      kScenarioTimeoutMs, &output);
    if (nExit == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos)
        return std::string();
    return "exit " + std::to_string(nExit) + (nExit == -1 ? " (hung: ended after the time limit)" : "") + "\n" + output;
}

// The critical section that the loader holds while it runs DllMain calls.
CRITICAL_SECTION* LoaderLock()
{
    const BYTE* pPeb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    return *reinterpret_cast<CRITICAL_SECTION* const*>(pPeb + 0xA0);
}

// The manager serves a context of its own on its invisible window, and a texture on it, and takes both
// back.
void ExpectContextAndTexture(IResourceWardenExternalContext* pManager)
{
    IGLContext* pContext = pManager->GetSharedContext(GLContext());
    ASSERT_NE(nullptr, pContext);
    EXPECT_TRUE(pContext->MakeCurrent());
    const std::vector<HWND> windows = FindInvisibleWindows();
    const HWND hWindow = WindowFromDC(pContext->GetContext()->GetDC());
    EXPECT_NE(std::find(windows.begin(), windows.end(), hWindow), windows.end()) << "not on the invisible window";
    TextureHandle texture = pManager->CreateTexture(pContext, "", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr);
    EXPECT_NE(nullptr, texture.pTexture);
    if (texture.pTexture)
        pManager->ReleaseTexture(&texture);
    pManager->ReleaseSharedContext(pContext);
    wglMakeCurrent(nullptr, nullptr);
}

// The same with a reference of its own, let go of again: the last.
void ExpectManagerWorks()
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWardenExternalContext* pManager = warden.ResourceWarden();
    ExpectContextAndTexture(pManager);
    EXPECT_EQ(0u, pManager->Release());
}

// Set for the life of a scenario, as the plug-in reads them at each DllMain call.
class PluginEnvironment
{
public:
    PluginEnvironment(const char* pszName, const std::string& value) : m_pszName(pszName)
    {
        SetEnvironmentVariableA(pszName, value.c_str());
    }
    ~PluginEnvironment() { SetEnvironmentVariableA(m_pszName, nullptr); }

    PluginEnvironment(const PluginEnvironment&) = delete;
    PluginEnvironment& operator=(const PluginEnvironment&) = delete;

private:
    const char* m_pszName;
};
} // namespace

TEST(LoaderLock, EachScenarioFinishesInTime)
{
    const char* const kScenarios[] = {
        "PluginAttachMakesTheWindow",
        "PluginAttachAsksForAContext",
        "DetachRequestWhileAnotherThreadMakesTheWindowAgain",
        "UnloadWhileTheWindowThreadLoadsADllInAHook",
    };
    for (const char* pszScenario : kScenarios)
        EXPECT_EQ("", RunScenario(pszScenario)) << pszScenario;
}

namespace
{
// A plug-in whose DllMain asks for the window or a context: its LoadLibrary returns, and the manager
// works afterwards.
void LoadPluginThatActsOnAttach(const char* pszAction)
{
    PluginEnvironment attach("WARDEN_PLUGIN_ATTACH", pszAction);
    HMODULE hPlugin = LoadLibraryA(kPlugin);
    ASSERT_NE(nullptr, hPlugin);
    ExpectManagerWorks();
    EXPECT_TRUE(FreeLibrary(hPlugin));
}
} // namespace

TEST(LoaderLockScenario, DISABLED_PluginAttachMakesTheWindow)
{
    LoadPluginThatActsOnAttach("window");
}

TEST(LoaderLockScenario, DISABLED_PluginAttachAsksForAContext)
{
    LoadPluginThatActsOnAttach("context");
}

namespace
{
DWORD WINAPI FreePlugin(LPVOID pModule)
{
    return FreeLibrary(static_cast<HMODULE>(pModule)) ? 0 : 1;
}
} // namespace

// One thread unloads a plug-in whose detach asks the manager for a context; while it holds the loader
// lock, this thread, after a release to zero, asks for a context, which needs the window made again.
TEST(LoaderLockScenario, DISABLED_DetachRequestWhileAnotherThreadMakesTheWindowAgain)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    const std::string eventName = "WardenPluginInDetach" + std::to_string(GetCurrentProcessId());
    HANDLE hInDetach = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(nullptr, hInDetach);
    PluginEnvironment detach("WARDEN_PLUGIN_DETACH", "context");
    PluginEnvironment detachEvent("WARDEN_PLUGIN_DETACH_EVENT", eventName);
    HMODULE hPlugin = LoadLibraryA(kPlugin);
    ASSERT_NE(nullptr, hPlugin);
    ExpectManagerWorks();
    ASSERT_TRUE(FindInvisibleWindows().empty());

    // Taken before, as LoadLibrary would wait for the loader lock.
    IResourceWardenExternalContext* pManager = warden.ResourceWarden();
    HANDLE hUnloader = CreateThread(nullptr, 0, FreePlugin, hPlugin, 0, nullptr);
    ASSERT_NE(nullptr, hUnloader);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hInDetach, kStepTimeoutMs));
    ExpectContextAndTexture(pManager);
    EXPECT_EQ(0u, pManager->Release());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hUnloader, kStepTimeoutMs));
    DWORD dwExit = 1;
    GetExitCodeThread(hUnloader, &dwExit);
    EXPECT_EQ(0u, dwExit);
    CloseHandle(hUnloader);
    CloseHandle(hInDetach);
}

namespace
{
HANDLE g_hInHook = nullptr;
volatile LONG g_nArmed = 0;
const char kDllLoadedInHook[] = "msimg32.dll";

// On the window thread, once: as an injected hook or an input method would, it loads a DLL, and so
// waits for the loader lock.
LRESULT CALLBACK LoadDllInHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (InterlockedExchange(&g_nArmed, 0))
    {
        SetEvent(g_hInHook);
        LoadLibraryA(kDllLoadedInHook);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
} // namespace

// The window thread is inside a message hook, blocked in LoadLibrary, while the library is unloaded: the
// process survives the thread's return, the window and its class are gone, and so is the library.
TEST(LoaderLockScenario, DISABLED_UnloadWhileTheWindowThreadLoadsADllInAHook)
{
    ASSERT_EQ(nullptr, GetModuleHandleA(kDllLoadedInHook));
    HMODULE hWarden = LoadLibraryA("Warden.dll");
    ASSERT_NE(nullptr, hWarden);
    auto pfnGetContextWarden =
        reinterpret_cast<PFN_GetContextWarden>(reinterpret_cast<void*>(GetProcAddress(hWarden, "GetContextWarden")));
    pfnGetContextWarden()->EnsureHiddenWindow();
    const std::vector<HWND> windows = FindInvisibleWindows();
    ASSERT_EQ(1u, windows.size());
    const std::string className = ClassNameOf(windows[0]);
    const DWORD dwWindowThread = GetWindowThreadProcessId(windows[0], nullptr);
    HANDLE hWindowThread = OpenThread(SYNCHRONIZE, FALSE, dwWindowThread);
    ASSERT_NE(nullptr, hWindowThread);
    g_hInHook = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HHOOK hHook = SetWindowsHookExA(WH_GETMESSAGE, LoadDllInHook, nullptr, dwWindowThread);
    ASSERT_NE(nullptr, hHook);

    // The loader lock is taken first, so that the hook's LoadLibrary is surely waiting for it when the
    // unload (which enters it again) begins.
    EnterCriticalSection(LoaderLock());
    g_nArmed = 1;
    PostMessageA(windows[0], WM_NULL, 0, 0);
    const bool bInHook = WaitForSingleObject(g_hInHook, kStepTimeoutMs) == WAIT_OBJECT_0;
    Sleep(100);
    FreeLibrary(hWarden);
    LeaveCriticalSection(LoaderLock());
    ASSERT_TRUE(bInHook);

    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hWindowThread, kStepTimeoutMs)) << "the window thread did not end";
    // What would return into an unmapped image has had its chance to.
    Sleep(200);
    EXPECT_TRUE(FindInvisibleWindows().empty());
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(hWarden, className.c_str(), &wc)) << "class left registered: " << className;
    EXPECT_EQ(nullptr, GetModuleHandleA("Warden.dll"));
    UnhookWindowsHookEx(hHook);
    CloseHandle(hWindowThread);
    CloseHandle(g_hInHook);
}
