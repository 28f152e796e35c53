// A hidden window of a test's own with the WGL contexts made on it, on either driver. The contexts
// go with the window, so a test leaves none behind whichever way it ends.
#pragma once

#include "HiddenGLWindow.h"

#include <vector>

class GLTestWindow
{
public:
    GLTestWindow() = default;
    ~GLTestWindow() { Destroy(); }
    GLTestWindow(const GLTestWindow&) = delete;
    GLTestWindow& operator=(const GLTestWindow&) = delete;

    // The window, its device context and pixel format.
    bool Create() { return m_window.Create(); }
    // Deletes every context made here (releasing it first when current on this thread), then the
    // window.
    void Destroy();

    // A new context, current nowhere; null on failure.
    HGLRC CreateContext();
    // A new context made current on this thread; null when either step fails.
    HGLRC MakeCurrentContext();

    HWND Window() const { return m_window.Window(); }
    HDC DeviceContext() const { return m_window.DeviceContext(); }
    int PixelFormat() const { return m_window.PixelFormat(); }

private:
    HiddenGLWindow m_window;
    std::vector<HGLRC> m_contexts;
};
