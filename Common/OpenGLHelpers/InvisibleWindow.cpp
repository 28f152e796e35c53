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

const DWORD kFormatMessageFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

bool s_bRandomSeeded = false;

void SeedRandomOnce()
{
    if (s_bRandomSeeded)
        return;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    srand(static_cast<unsigned>(counter.LowPart % 4294967295u));
    s_bRandomSeeded = true;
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
    ReleaseDC(m_hWnd, m_hDC);
    DestroyWindow(m_hWnd);
}

bool InvisibleWindow::Ensure()
{
    CriticalSectionGuard guard(m_lock);
    if (m_hWnd)
        return true;
    m_hWnd = CreateHiddenWindow(GetModuleInstance());
    if (!m_hWnd)
        return false;
    m_hDC = ::GetDC(m_hWnd);
    return SetupPixelFormat(m_hDC);
}

void InvisibleWindow::Release()
{
    CriticalSectionGuard guard(m_lock);
    if (m_hDC)
    {
        ReleaseDC(m_hWnd, m_hDC);
        m_hDC = nullptr;
    }
    if (m_hWnd)
    {
        char szClassName[260] = {};
        GetClassNameA(m_hWnd, szClassName, sizeof(szClassName));
        DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
        UnregisterClassA(szClassName, GetModuleInstance());
    }
}

void InvisibleWindow::MakeRandomSuffix(char (&szSuffix)[kSuffixLength + 1])
{
    for (size_t i = 0; i < kSuffixLength; ++i)
        szSuffix[i] = kSuffixAlphabet[rand() % 62];
    szSuffix[kSuffixLength] = '\0';
}

HWND InvisibleWindow::CreateHiddenWindow(HINSTANCE hInstance)
{
    SeedRandomOnce();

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
