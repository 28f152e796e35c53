// The invisible window: its names, class, window and pixel format.
#include "Common/OpenGLHelpers/InvisibleWindow.h"

#include "platform/CriticalSectionGuard.h"
#include "platform/ModuleInstance.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const char kClassNamePrefix[] = "INVISIBLE OpenGL WINDOW CLASS";
const char kWindowNamePrefix[] = "INVISIBLE OpenGL WINDOW";
const char kSuffixAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// WS_POPUPWINDOW | WS_DLGFRAME
const DWORD kWindowStyle = 0x80C80000;

const DWORD kPixelFormatFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DIRECT3D_ACCELERATED;

// How long a release waits for the window thread to destroy the window.
const DWORD kStopTimeoutMs = 5000;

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
}

bool InvisibleWindow::Ensure()
{
    CriticalSectionGuard guard(m_lock);
    if (m_hWnd)
        return true;
    Creation creation = {CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr, nullptr, false};
    if (!creation.hReady)
        return false;
    DWORD dwThreadId = 0;
    HANDLE hThread = CreateThread(nullptr, 0, &WindowThread, &creation, 0, &dwThreadId);
    if (hThread)
        WaitForSingleObject(creation.hReady, INFINITE);
    CloseHandle(creation.hReady);
    if (!hThread)
        return false;
    if (!creation.hWnd)
    {
        // The thread has nothing left to do and ends on its own.
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
        return false;
    }
    m_hThread = hThread;
    m_dwThreadId = dwThreadId;
    m_hWnd = creation.hWnd;
    m_hDC = creation.hDC;
    return creation.bPixelFormat;
}

void InvisibleWindow::Release()
{
    CriticalSectionGuard guard(m_lock);
    if (!m_hWnd)
        return;
    char szClassName[260] = {};
    GetClassNameA(m_hWnd, szClassName, sizeof(szClassName));
    ReleaseDC(m_hWnd, m_hDC);
    // At process exit the system has ended the thread already, and the window with it.
    if (StopWindowThread() || !IsWindow(m_hWnd))
        UnregisterClassA(szClassName, GetModuleInstance());
    Forget();
}

// The window is made, and its messages pumped, on this thread. It waits alertably, so that the stop's
// procedure calls run inside the wait, in the system's code.
DWORD WINAPI InvisibleWindow::WindowThread(LPVOID pParameter)
{
    Creation& creation = *static_cast<Creation*>(pParameter);
    creation.hWnd = CreateHiddenWindow(GetModuleInstance());
    if (creation.hWnd)
    {
        creation.hDC = ::GetDC(creation.hWnd);
        creation.bPixelFormat = SetupPixelFormat(creation.hDC);
    }
    const bool bMade = creation.hWnd != nullptr;
    // creation lives on the waiting thread's stack: nothing of it is touched after this.
    SetEvent(creation.hReady);
    if (!bMade)
        return 0;
    for (;;)
    {
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// The three calls are queued while the thread is suspended, so that it runs them in one alertable
// wait: once the window is destroyed and the event set, it exits without returning into the library.
// Each is a system function whose one 32-bit argument and __stdcall convention match an APC's.
bool InvisibleWindow::StopWindowThread()
{
    if (!m_hThread || WaitForSingleObject(m_hThread, 0) != WAIT_TIMEOUT)
        return false;
    HANDLE hDestroyed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!hDestroyed)
        return false;
    const auto asApc = [](auto pfnSystem) { return reinterpret_cast<PAPCFUNC>(reinterpret_cast<void*>(pfnSystem)); };
    bool bQueued = SuspendThread(m_hThread) != static_cast<DWORD>(-1);
    if (bQueued)
    {
        bQueued = QueueUserAPC(asApc(&DestroyWindow), m_hThread, reinterpret_cast<ULONG_PTR>(m_hWnd)) &&
                  QueueUserAPC(asApc(&SetEvent), m_hThread, reinterpret_cast<ULONG_PTR>(hDestroyed)) &&
                  QueueUserAPC(asApc(&ExitThread), m_hThread, 0);
        ResumeThread(m_hThread);
    }
    // Bounded: a thread that never waits again must not hang the release.
    const bool bStopped = bQueued && WaitForSingleObject(hDestroyed, kStopTimeoutMs) == WAIT_OBJECT_0;
    CloseHandle(hDestroyed);
    return bStopped;
}

void InvisibleWindow::Forget()
{
    if (m_hThread)
        CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_dwThreadId = 0;
    m_hWnd = nullptr;
    m_hDC = nullptr;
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

    // DefWindowProcA itself is the window procedure: no code of the library sits behind the window,
    // so a window that outlives the library (DestroyWindow from a thread that does not own it fails)
    // can still receive messages safely.
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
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
