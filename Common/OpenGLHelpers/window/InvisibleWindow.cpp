// The invisible window: its names, class, window and pixel format.
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"

#include "Common/OpenGLHelpers/window/WindowThread.h"
#include "platform/CriticalSectionGuard.h"
#include "platform/LoaderLock.h"
#include "platform/ModuleInstance.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{
const char kClassNamePrefix[] = "INVISIBLE OpenGL WINDOW CLASS";
const char kWindowNamePrefix[] = "INVISIBLE OpenGL WINDOW";
const char kSuffixAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// WS_POPUPWINDOW | WS_DLGFRAME
const DWORD kWindowStyle = 0x80C80000;

const DWORD kPixelFormatFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DIRECT3D_ACCELERATED;

const DWORD kFormatMessageFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// The C runtime keeps rand()'s state per thread, and every window is made on a new thread, so each
// one seeds its own from the counter.
void SeedRandom()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    srand(static_cast<unsigned>(counter.LowPart % 4294967295u));
}

// The only message box of the library: without its window the library cannot make a context.
void ShowWindowError(DWORD dwError)
{
    LPSTR pszText = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of the pointer.
    FormatMessageA(kFormatMessageFlags, nullptr, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<LPSTR>(&pszText), 0, nullptr);
    MessageBoxA(nullptr, pszText ? pszText : "", "Error", MB_OK | MB_ICONINFORMATION);
    if (pszText)
        LocalFree(pszText);
}

// A WM_CLOSE from outside (a task list, a "close all windows" of the host) would destroy the window
// under the contexts made on it; everything else is the system's default.
LRESULT CALLBACK KeepOpenWindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    if (uMessage == WM_CLOSE)
        return 0;
    return DefWindowProcA(hWnd, uMessage, wParam, lParam);
}

PIXELFORMATDESCRIPTOR InvisibleWindowPixelFormat()
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = kPixelFormatFlags;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 32;
    return pfd;
}
} // namespace

InvisibleWindow::~InvisibleWindow()
{
    Release();
    if (m_pReleased)
        m_pReleased->Release();
}

bool InvisibleWindow::Ensure()
{
    WindowThread* pReplaced = nullptr;
    WindowThread* pThread = nullptr;
    {
        CriticalSectionGuard guard(m_lock);
        pThread = TakeThread(pReplaced);
    }
    Stop(pReplaced);
    if (!pThread)
        return false;
    // The thread cannot start, nor set its pixel format, while this thread holds the loader lock.
    if (!IsLoaderLockHeldByThisThread())
        pThread->WaitUntilReady();
    const bool bMade = pThread->IsReady() && pThread->Window() && pThread->HasPixelFormat();
    pThread->Release();
    return bMade;
}

// The stop may wait a while for the window thread, which may itself wait for the loader lock's owner,
// so it waits outside the window's lock: that owner may be on its way to Ensure. A thread released
// before is let go of unwaited for: its release returned without waiting, and it ends on its own.
void InvisibleWindow::Release()
{
    WindowThread* pThread = Exchange(m_pThread, nullptr);
    if (!pThread || IsModuleDetaching())
    {
        Stop(pThread);
        return;
    }
    pThread->Stop();
    if (WindowThread* pEarlier = Exchange(m_pReleased, pThread))
        pEarlier->Release();
}

void InvisibleWindow::WaitForReleasedThread()
{
    WindowThread* pThread = Exchange(m_pReleased, nullptr);
    if (!pThread)
        return;
    pThread->WaitUntilEnded();
    pThread->Release();
}

bool InvisibleWindow::Exists() const
{
    CriticalSectionGuard guard(m_lock);
    return ReadyThread() != nullptr;
}

HDC InvisibleWindow::GetDC() const
{
    CriticalSectionGuard guard(m_lock);
    const WindowThread* pThread = ReadyThread();
    return pThread ? pThread->DC() : nullptr;
}

WindowThread* InvisibleWindow::TakeThread(WindowThread*& pReplaced)
{
    // A failed window is made again on the next request, and so is one destroyed behind the library's
    // back: its device context is dead.
    if (m_pThread && m_pThread->IsReady() && !ReadyThread())
    {
        pReplaced = m_pThread;
        m_pThread = nullptr;
    }
    if (!m_pThread)
        m_pThread = WindowThread::Start();
    if (m_pThread)
        m_pThread->AddRef();
    return m_pThread;
}

void InvisibleWindow::Stop(WindowThread* pThread)
{
    if (!pThread)
        return;
    if (IsModuleDetaching())
        pThread->End();
    else
        pThread->Stop();
    pThread->Release();
}

WindowThread* InvisibleWindow::Exchange(WindowThread*& pSlot, WindowThread* pThread)
{
    CriticalSectionGuard guard(m_lock);
    std::swap(pSlot, pThread);
    return pThread;
}

WindowThread* InvisibleWindow::ReadyThread() const
{
    if (!m_pThread || !m_pThread->IsReady() || !m_pThread->Window() || !IsWindow(m_pThread->Window()))
        return nullptr;
    return m_pThread;
}

void InvisibleWindow::MakeRandomSuffix(char (&szSuffix)[kSuffixLength + 1])
{
    for (size_t i = 0; i < kSuffixLength; ++i)
        szSuffix[i] = kSuffixAlphabet[rand() % 62];
    szSuffix[kSuffixLength] = '\0';
}

HWND InvisibleWindow::CreateHiddenWindow(HINSTANCE hInstance)
{
    SeedRandom();

    char szSuffix[kSuffixLength + 1];
    char szClassName[sizeof(kClassNamePrefix) + kSuffixLength];
    char szWindowName[sizeof(kWindowNamePrefix) + kSuffixLength];
    MakeRandomSuffix(szSuffix);
    std::snprintf(szClassName, sizeof(szClassName), "%s%s", kClassNamePrefix, szSuffix);
    MakeRandomSuffix(szSuffix);
    std::snprintf(szWindowName, sizeof(szWindowName), "%s%s", kWindowNamePrefix, szSuffix);

    // The procedure is the library's: its thread, which alone can destroy the window, keeps the image
    // mapped until it is done (WindowThread).
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = KeepOpenWindowProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = szClassName;
    // Not checked: a failed registration shows up as a failed window creation.
    RegisterClassA(&wc);

    HWND hWnd = CreateWindowExA(0, szClassName, szWindowName, kWindowStyle, 0, 0, 100, 100, nullptr, nullptr,
                                hInstance, nullptr);
    if (!hWnd)
    {
        ShowWindowError(GetLastError());
        // Every attempt registers a class under a new name; a failed one must not keep its class.
        UnregisterClassA(szClassName, hInstance);
        return nullptr;
    }
    ShowWindow(hWnd, SW_HIDE);
    return hWnd;
}

bool InvisibleWindow::SetupPixelFormat(HDC hDC)
{
    PIXELFORMATDESCRIPTOR pfd = InvisibleWindowPixelFormat();
    int nFormat = ChoosePixelFormat(hDC, &pfd);
    if (nFormat == 0)
        return false;
    return SetPixelFormat(hDC, nFormat, &pfd) != FALSE;
}
