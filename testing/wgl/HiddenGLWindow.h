// A hidden window with a device context, a 32-bit RGBA pixel format and WGL contexts made on it.
// Used by the GL probe and by the tests that check the platform path on both drivers.
#pragma once

#include <windows.h>

class HiddenGLWindow
{
public:
    HiddenGLWindow();
    ~HiddenGLWindow();
    HiddenGLWindow(const HiddenGLWindow&) = delete;
    HiddenGLWindow& operator=(const HiddenGLWindow&) = delete;

    // Registers the class, creates the window, takes its DC and sets the pixel format.
    bool Create();
    void Destroy();

    HWND Window() const { return m_hWnd; }
    HDC DeviceContext() const { return m_hDC; }
    int PixelFormat() const { return m_nPixelFormat; }

    // A new rendering context on the window's DC; null on failure.
    HGLRC CreateContext() const;

private:
    ATOM m_atomClass;
    HWND m_hWnd;
    HDC m_hDC;
    int m_nPixelFormat;
};
