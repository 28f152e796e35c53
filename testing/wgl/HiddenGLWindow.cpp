// Hidden window, device context and pixel format for WGL contexts.
#include "HiddenGLWindow.h"

#include <cstdio>

namespace
{
// Builds what a WGL context needs in a fixed order: window class, window, device context, pixel
// format. Create stops at the first failure and leaves what it has made in the members, where
// Destroy, also run by the destructor, finds it. Contexts from CreateContext are not tracked here,
// so deleting them is up to the caller.
const char kClassPrefix[] = "WardenTestGLWindow";

PIXELFORMATDESCRIPTOR RgbaPixelFormat()
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}
} // namespace

HiddenGLWindow::HiddenGLWindow() : m_atomClass(0), m_hWnd(nullptr), m_hDC(nullptr), m_nPixelFormat(0)
{
}

HiddenGLWindow::~HiddenGLWindow()
{
    Destroy();
}

bool HiddenGLWindow::Create()
{
    // A class name per object, so that several windows in one process never collide.
    char szClass[64];
    std::snprintf(szClass, sizeof(szClass), "%s%p", kClassPrefix, static_cast<void*>(this));

    WNDCLASSA wc = {};
    // CS_OWNDC gives the window a private DC, which m_hDC can hold for the window's whole life.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = szClass;
    m_atomClass = RegisterClassA(&wc);
    if (!m_atomClass)
        return false;

    m_hWnd = CreateWindowExA(0, szClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                             0, 0, 64, 64, nullptr, nullptr, wc.hInstance, nullptr);
    if (!m_hWnd)
        return false;
    ShowWindow(m_hWnd, SW_HIDE);

    m_hDC = GetDC(m_hWnd);
    if (!m_hDC)
        return false;

    PIXELFORMATDESCRIPTOR pfd = RgbaPixelFormat();
    m_nPixelFormat = ChoosePixelFormat(m_hDC, &pfd);
    // Windows lets a window's pixel format be set only once, so another format needs a new window.
    return m_nPixelFormat != 0 && SetPixelFormat(m_hDC, m_nPixelFormat, &pfd);
}

void HiddenGLWindow::Destroy()
{
    // The order matters: the DC goes before its window, and the window before its class, which
    // cannot be unregistered while a window of it exists.
    if (m_hDC)
        ReleaseDC(m_hWnd, m_hDC);
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    // The atom takes the place of the class name, which was a local buffer in Create.
    if (m_atomClass)
        UnregisterClassA(reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(m_atomClass)), GetModuleHandleA(nullptr));
    // Clearing the members makes a second Destroy, such as the destructor's after an explicit
    // call, do nothing.
    m_hDC = nullptr;
    m_hWnd = nullptr;
    m_atomClass = 0;
    m_nPixelFormat = 0;
}

HGLRC HiddenGLWindow::CreateContext() const
{
    return m_hDC ? wglCreateContext(m_hDC) : nullptr;
}
