// The resource manager's invisible window as a plug-in can see it: its names, class, style and pixel
// format, its re-creation under new names, one per copy of the library, a failed creation, a window
// that outlives the thread that asked for it, and one that is the library's alone.
#include "support/InvisibleWindows.h"
#include "support/WardenLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char kSuffixAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The prefix followed directly by seven characters of the alphabet.
::testing::AssertionResult HasRandomSuffix(const std::string& name, const char* pszPrefix)
{
    const size_t nPrefix = std::strlen(pszPrefix);
    if (name.size() != nPrefix + 7 || name.compare(0, nPrefix, pszPrefix) != 0)
        return ::testing::AssertionFailure() << "'" << name << "'";
    if (name.find_first_not_of(kSuffixAlphabet, nPrefix) != std::string::npos)
        return ::testing::AssertionFailure() << "suffix of '" << name << "'";
    return ::testing::AssertionSuccess();
}

struct WindowNames
{
    std::string className;
    std::string windowName;
};

// Makes the window through the public interface and checks it as the library leaves it.
WindowNames EnsureAndCheckWindow(const WardenLibrary& warden)
{
    warden.ContextWarden()->EnsureHiddenWindow();
    std::vector<HWND> windows = FindInvisibleWindows();
    EXPECT_EQ(1u, windows.size());
    if (windows.empty())
        return WindowNames();
    HWND hWnd = windows[0];
    WindowNames names = {ClassNameOf(hWnd), WindowTextOf(hWnd)};
    EXPECT_TRUE(HasRandomSuffix(names.className, kInvisibleClassPrefix));
    EXPECT_TRUE(HasRandomSuffix(names.windowName, kInvisibleWindowPrefix));

    EXPECT_FALSE(IsWindowVisible(hWnd));
    // The system adds WS_CLIPSIBLINGS to every top-level window.
    EXPECT_EQ(0x80C80000u, static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & ~static_cast<DWORD>(WS_CLIPSIBLINGS));
    RECT rect;
    GetWindowRect(hWnd, &rect);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(100, rect.right);
    EXPECT_EQ(100, rect.bottom);

    WNDCLASSA wc = {};
    EXPECT_TRUE(GetClassInfoA(warden.Module(), names.className.c_str(), &wc));
    EXPECT_EQ(static_cast<UINT>(CS_OWNDC), wc.style);
    // The procedure is the library's own, which keeps the window open against a WM_CLOSE.
    HMODULE hProcedureModule = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(wc.lpfnWndProc), &hProcedureModule);
    EXPECT_EQ(warden.Module(), hProcedureModule);

    // CS_OWNDC: this is the device context the library set the pixel format on.
    HDC hDC = GetDC(hWnd);
    PIXELFORMATDESCRIPTOR pfd = {};
    const int nFormat = GetPixelFormat(hDC);
    EXPECT_GT(nFormat, 0);
    DescribePixelFormat(hDC, nFormat, sizeof(pfd), &pfd);
    EXPECT_EQ(static_cast<DWORD>(PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER),
              pfd.dwFlags & (PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER));
    EXPECT_EQ(PFD_TYPE_RGBA, pfd.iPixelType);
    EXPECT_GT(pfd.cDepthBits, 0);
    ReleaseDC(hWnd, hDC);
    return names;
}
} // namespace

TEST(InvisibleWindow, IsMadeOnceUnderRandomNamesWithAnOpenGLPixelFormat)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWarden* pManager = warden.ResourceWarden();
    ASSERT_TRUE(FindInvisibleWindows().empty());

    WindowNames names = EnsureAndCheckWindow(warden);
    std::vector<HWND> first = FindInvisibleWindows();
    HDC hFirstDC = GetDC(first[0]);
    ReleaseDC(first[0], hFirstDC);

    // A second request while the window exists makes nothing new.
    WindowNames again = EnsureAndCheckWindow(warden);
    EXPECT_EQ(first, FindInvisibleWindows());
    EXPECT_EQ(names.className, again.className);
    EXPECT_EQ(hFirstDC, GetDC(first[0]));
    ReleaseDC(first[0], hFirstDC);

    EXPECT_EQ(0u, pManager->Release());
}

TEST(InvisibleWindow, IsMadeAgainUnderNewNamesAfterRelease)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    std::vector<WindowNames> rounds;
    for (int i = 0; i < 3; ++i)
    {
        IResourceWarden* pManager = warden.ResourceWarden();
        rounds.push_back(EnsureAndCheckWindow(warden));
        EXPECT_EQ(0u, pManager->Release());
        EXPECT_TRUE(FindInvisibleWindows().empty());
        WNDCLASSA wc;
        EXPECT_FALSE(GetClassInfoA(warden.Module(), rounds.back().className.c_str(), &wc))
            << "class left registered: " << rounds.back().className;
    }
    for (size_t i = 1; i < rounds.size(); ++i)
    {
        EXPECT_NE(rounds[i - 1].className, rounds[i].className);
        EXPECT_NE(rounds[i - 1].windowName, rounds[i].windowName);
    }
}

TEST(InvisibleWindow, OutlivesTheThreadThatAskedForItAndGoesWithTheLastRelease)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWarden* pManager = warden.ResourceWarden();
    IGLContext* pFirst = nullptr;
    DWORD dwAsker = 0;
    // A plug-in on a pool thread that ends, still holding its context.
    std::thread([&] {
        dwAsker = GetCurrentThreadId();
        pFirst = pManager->GetSharedContext(GLContext());
        if (pFirst)
            wglMakeCurrent(nullptr, nullptr);
    }).join();
    ASSERT_NE(pFirst, nullptr);
    const std::vector<HWND> windows = FindInvisibleWindows();
    ASSERT_EQ(1u, windows.size()) << "the window died with the thread";
    EXPECT_NE(GetWindowThreadProcessId(windows[0], nullptr), dwAsker);

    // The next thread gets a context on the same window, and the first one still works.
    bool bSecondWorks = false;
    bool bFirstWorks = false;
    IGLContext* pSecond = nullptr;
    std::thread([&] {
        pSecond = pManager->GetSharedContext(GLContext());
        bSecondWorks = pSecond && pSecond->MakeCurrent() && wglGetCurrentContext() == pSecond->GetContext()->GetRC();
        bFirstWorks = pFirst->MakeCurrent() && wglGetCurrentContext() == pFirst->GetContext()->GetRC();
        wglMakeCurrent(nullptr, nullptr);
    }).join();
    EXPECT_TRUE(bSecondWorks);
    EXPECT_TRUE(bFirstWorks);
    EXPECT_EQ(FindInvisibleWindows(), windows);

    // Given back and released from this thread, which does not own the window: it goes all the same.
    const std::string className = ClassNameOf(windows[0]);
    pManager->ReleaseSharedContext(pFirst);
    pManager->ReleaseSharedContext(pSecond);
    EXPECT_EQ(0u, pManager->Release());
    EXPECT_TRUE(FindInvisibleWindows().empty());
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(warden.Module(), className.c_str(), &wc)) << "the class is unregistered";
}

TEST(InvisibleWindow, TwoCopiesOfTheLibraryRegisterDifferentClasses)
{
    char szTemp[MAX_PATH];
    GetTempPathA(sizeof(szTemp), szTemp);
    const std::string copyPath = std::string(szTemp) + "WardenCopy" + std::to_string(GetCurrentProcessId()) + ".dll";
    ASSERT_TRUE(CopyFileA("Warden.dll", copyPath.c_str(), FALSE));
    {
        WardenLibrary first;
        WardenLibrary second(copyPath.c_str());
        ASSERT_TRUE(first.IsLoaded());
        ASSERT_TRUE(second.IsLoaded());
        ASSERT_NE(first.Module(), second.Module());

        first.ContextWarden()->EnsureHiddenWindow();
        second.ContextWarden()->EnsureHiddenWindow();
        std::vector<HWND> windows = FindInvisibleWindows();
        ASSERT_EQ(2u, windows.size());
        EXPECT_NE(ClassNameOf(windows[0]), ClassNameOf(windows[1]));
        EXPECT_NE(GetWindowLongPtrA(windows[0], GWLP_HINSTANCE), GetWindowLongPtrA(windows[1], GWLP_HINSTANCE));
    }
    EXPECT_TRUE(FindInvisibleWindows().empty());
    DeleteFileA(copyPath.c_str());
}

namespace
{
// Refuses the creation of the library's windows, as a system out of window handles would, and records
// the class names it refused. The library makes its window on a thread of its own, so the hook
// watches every thread of the process.
std::vector<std::string> g_refusedClasses;
const DWORD kRefusalError = ERROR_NOT_ENOUGH_QUOTA;

std::string SystemText(DWORD dwError)
{
    char szText[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, szText,
                   sizeof(szText), nullptr);
    return szText;
}

LRESULT CALLBACK RefuseInvisibleWindows(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND)
    {
        const std::string className = ClassNameOf(reinterpret_cast<HWND>(wParam));
        if (className.rfind(kInvisibleClassPrefix, 0) == 0)
        {
            g_refusedClasses.push_back(className);
            SetLastError(kRefusalError);
            return 1;
        }
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

struct MessageBoxSeen
{
    std::atomic<int> nCount{0};
    std::string caption;
    std::string text;
};

BOOL CALLBACK FindMessageBox(HWND hWnd, LPARAM lParam)
{
    if (!IsOfThisProcess(hWnd) || ClassNameOf(hWnd) != "#32770" || !IsWindowVisible(hWnd))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

BOOL CALLBACK ReadMessageBoxText(HWND hChild, LPARAM lParam)
{
    if (ClassNameOf(hChild) == "Static" && !WindowTextOf(hChild).empty())
        *reinterpret_cast<std::string*>(lParam) = WindowTextOf(hChild);
    return TRUE;
}

// Answers every message box of this process, as a user pressing OK, and notes what it showed.
void AnswerMessageBoxes(MessageBoxSeen& seen, const std::atomic<bool>& bStop)
{
    while (!bStop)
    {
        HWND hBox = nullptr;
        EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&hBox));
        if (hBox)
        {
            seen.caption = WindowTextOf(hBox);
            EnumChildWindows(hBox, ReadMessageBoxText, reinterpret_cast<LPARAM>(&seen.text));
            ++seen.nCount;
            PostMessageA(hBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            while (IsWindow(hBox) && !bStop)
                Sleep(10);
        }
        Sleep(10);
    }
}
} // namespace

TEST(InvisibleWindow, FailedCreationShowsTheErrorOnceAndIsTriedAgainLater)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWarden* pManager = warden.ResourceWarden();

    MessageBoxSeen seen;
    std::atomic<bool> bStop{false};
    std::thread answerer(AnswerMessageBoxes, std::ref(seen), std::cref(bStop));
    g_refusedClasses.clear();
    HHOOK hHook = SetWindowsHookExA(WH_CBT, RefuseInvisibleWindows, GetModuleHandleA(nullptr), 0);
    ASSERT_NE(nullptr, hHook);
    warden.ContextWarden()->EnsureHiddenWindow();
    UnhookWindowsHookEx(hHook);
    bStop = true;
    answerer.join();

    EXPECT_EQ(1, seen.nCount.load());
    EXPECT_EQ("Error", seen.caption);
    EXPECT_EQ(SystemText(kRefusalError), seen.text);
    EXPECT_TRUE(FindInvisibleWindows().empty());
    ASSERT_EQ(1u, g_refusedClasses.size());
    // The failed attempt's class is not left registered.
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(warden.Module(), g_refusedClasses[0].c_str(), &wc));

    // Nothing was kept of the failure: the next request makes the window.
    EnsureAndCheckWindow(warden);
    EXPECT_EQ(0u, pManager->Release());
}

namespace
{
// The window under a context of the manager's own that could be made current; null when there is none.
HWND WindowOfANewContext(IResourceWarden* pManager)
{
    IGLContext* pContext = pManager->GetSharedContext(GLContext());
    if (!pContext)
        return nullptr;
    const bool bCurrent = pContext->MakeCurrent() && wglGetCurrentContext() == pContext->GetContext()->GetRC();
    const HWND hWindow = WindowFromDC(pContext->GetContext()->GetDC());
    pManager->ReleaseSharedContext(pContext);
    wglMakeCurrent(nullptr, nullptr);
    return bCurrent ? hWindow : nullptr;
}

const UINT kDestroyOnItsThread = WM_APP + 19;
const UINT kMarkHandled = WM_APP + 20;
const DWORD kHangGuardMs = 30000;
HANDLE g_hTaken = CreateEventA(nullptr, FALSE, FALSE, nullptr);

// On the window's own thread, as it takes a message posted to the thread: kDestroyOnItsThread destroys
// the window in wParam there, the only thread that can, as a stray DestroyWindow of other code running
// there (a hook, an input method) would; kMarkHandled only shows that what was posted before it has
// been handled.
LRESULT CALLBACK ActWhenTaken(int nCode, WPARAM wParam, LPARAM lParam)
{
    const MSG* pMessage = reinterpret_cast<const MSG*>(lParam);
    if (nCode == HC_ACTION && wParam == PM_REMOVE && !pMessage->hwnd &&
        (pMessage->message == kDestroyOnItsThread || pMessage->message == kMarkHandled))
    {
        if (pMessage->message == kDestroyOnItsThread)
            DestroyWindow(reinterpret_cast<HWND>(pMessage->wParam));
        SetEvent(g_hTaken);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// Posts uMessage to the window's thread, after whatever was posted to its windows before, and waits
// until the thread has taken it and acted on it; false when it did not within the hang guard.
bool PostToWindowThreadAndWait(DWORD dwThread, UINT uMessage, HWND hWnd)
{
    HHOOK hHook = SetWindowsHookExA(WH_GETMESSAGE, ActWhenTaken, nullptr, dwThread);
    if (!hHook)
        return false;
    ResetEvent(g_hTaken);
    const bool bTaken = PostThreadMessageA(dwThread, uMessage, reinterpret_cast<WPARAM>(hWnd), 0) &&
                        WaitForSingleObject(g_hTaken, kHangGuardMs) == WAIT_OBJECT_0;
    UnhookWindowsHookEx(hHook);
    return bTaken;
}
} // namespace

// The library loaded with its window made, as a plug-in sees it; the last reference goes at the end.
class MadeInvisibleWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_warden.IsLoaded());
        m_pManager = m_warden.ResourceWarden();
        m_warden.ContextWarden()->EnsureHiddenWindow();
        m_windows = FindInvisibleWindows();
        ASSERT_EQ(1u, m_windows.size());
        m_hWnd = m_windows[0];
        m_dwWindowThread = GetWindowThreadProcessId(m_hWnd, nullptr);
    }

    void TearDown() override
    {
        if (m_pManager)
        {
            EXPECT_EQ(0u, m_pManager->Release());
        }
    }

    WardenLibrary m_warden;
    IResourceWarden* m_pManager = nullptr;
    std::vector<HWND> m_windows;
    HWND m_hWnd = nullptr;
    DWORD m_dwWindowThread = 0;
};

TEST_F(MadeInvisibleWindow, StaysOpenWhenAskedToCloseFromOutside)
{
    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    PostMessageA(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
    // The posted ones, which the window thread handles after the sent one, come out of its queue before
    // the mark.
    ASSERT_TRUE(PostToWindowThreadAndWait(m_dwWindowThread, kMarkHandled, m_hWnd)) << "the window's thread is stuck";
    EXPECT_TRUE(IsWindow(m_hWnd));
    EXPECT_EQ(m_windows, FindInvisibleWindows());
    EXPECT_EQ(m_hWnd, WindowOfANewContext(m_pManager));
}

TEST_F(MadeInvisibleWindow, DestroyedBehindTheLibrarysBackIsMadeAgainOnTheNextRequest)
{
    const std::string className = ClassNameOf(m_hWnd);
    ASSERT_TRUE(PostToWindowThreadAndWait(m_dwWindowThread, kDestroyOnItsThread, m_hWnd)) << "the thread is stuck";
    ASSERT_FALSE(IsWindow(m_hWnd));

    // The next request makes a new window under new names, and the one after it uses that window.
    const HWND hMade = WindowOfANewContext(m_pManager);
    ASSERT_NE(nullptr, hMade);
    EXPECT_EQ(std::vector<HWND>{hMade}, FindInvisibleWindows());
    EXPECT_NE(className, ClassNameOf(hMade));
    EXPECT_EQ(hMade, WindowOfANewContext(m_pManager));
}
