// InvisibleWindow: the hidden window whose device context, with an OpenGL pixel format, carries the
// contexts the resource manager makes. Both managers reach it: the context manager makes it on
// request, the resource manager on first need and releases it once no made context is left.
//
// A window dies with the thread that made it, and only that thread may destroy it, so the window
// lives on a thread of its own: it outlives whatever thread asked for it, and goes at release
// whichever thread releases it. That thread runs library code only while it makes the window and
// pumps its messages; it is stopped by asynchronous procedure calls of the system's own functions
// (destroy the window, signal, exit), so it never returns into the library once the release has
// begun, and a release may run while the loader lock is held (at unload) without waiting for a
// thread to end.
#pragma once

#include "platform/CriticalSection.h"

#include <windows.h>

#include <cstddef>

class InvisibleWindow
{
public:
    InvisibleWindow() = default;
    // Lets go of whatever is left; the class stays registered, as the window may still exist.
    ~InvisibleWindow();

    InvisibleWindow(const InvisibleWindow&) = delete;
    InvisibleWindow& operator=(const InvisibleWindow&) = delete;

    // Makes the window, its device context and its pixel format unless the window exists. False when
    // it had to be made and the window or its pixel format failed.
    bool Ensure();
    // Gives back the device context, destroys the window and unregisters its class; the next Ensure
    // makes all three anew.
    void Release();

    bool Exists() const { return m_hWnd && m_hDC; }
    HDC GetDC() const { return m_hDC; }
    // The thread that owns the window; 0 when there is none.
    DWORD GetThreadId() const { return m_dwThreadId; }

    static const size_t kSuffixLength = 7;

    // kSuffixLength characters drawn with rand() from the 62 digits and ASCII letters.
    static void MakeRandomSuffix(char (&szSuffix)[kSuffixLength + 1]);

    // Registers a class and creates a hidden window, both under freshly drawn names, so that a window
    // made again after a release, or by a second copy of the library, never meets an old class. On
    // failure shows the system's text for the error in a message box and returns null.
    static HWND CreateHiddenWindow(HINSTANCE hInstance);

    // Chooses and sets the 32-bit double-buffered OpenGL pixel format; false if either step fails.
    static bool SetupPixelFormat(HDC hDC);

private:
    // What the window thread reports back once it made the window or failed to.
    struct Creation
    {
        HANDLE hReady;
        HWND hWnd;
        HDC hDC;
        bool bPixelFormat;
    };

    static DWORD WINAPI WindowThread(LPVOID pCreation);
    // Stops the window thread with the window destroyed on it; false when it could not be asked to.
    bool StopWindowThread();
    void Forget();

    CriticalSection m_lock;
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
};
