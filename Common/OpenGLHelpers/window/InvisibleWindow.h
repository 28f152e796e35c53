// InvisibleWindow: the hidden window whose device context, with an OpenGL pixel format, carries the
// contexts the resource manager makes. Both managers reach it: the context manager makes it on
// request, the resource manager on first need and releases it once no made context is left. It lives on
// a thread of its own (WindowThread), which nobody waits for where that thread could be held up.
#pragma once

#include "platform/CriticalSection.h"

#include <windows.h>

#include <cstddef>

class WindowThread;

class InvisibleWindow
{
public:
    InvisibleWindow() = default;
    ~InvisibleWindow();

    InvisibleWindow(const InvisibleWindow&) = delete;
    InvisibleWindow& operator=(const InvisibleWindow&) = delete;

    // Makes the window, its device context and its pixel format unless the window exists (a window
    // destroyed behind the library's back is made anew), and waits for them. False when the window or its
    // pixel format failed, or when this thread holds the loader lock and the window is not made yet: its
    // thread then makes it once the lock is free, for a later request. Call it holding no lock that
    // another thread may hold while it waits for the loader lock (the manager's).
    bool Ensure();
    // Destroys the window and unregisters its class (on the window's thread); the next Ensure makes both
    // anew. The window's thread may still be ending afterwards (WaitForReleasedThread).
    void Release();
    // Waits for the thread of the window Release let go of to end, so that no code of the library runs
    // after it and a plug-in's last FreeLibrary unmaps the image at once; bounded, and not under the
    // loader lock, where the thread ends on its own. Call it holding no lock that another thread may hold
    // while it waits for the loader lock (the manager's): the thread's end needs that lock.
    void WaitForReleasedThread();

    // The window made, with its device context, and still there; never waits.
    bool Exists() const;
    // Null unless Exists.
    HDC GetDC() const;

    static const size_t kSuffixLength = 7;

    // kSuffixLength characters drawn with rand() from the 62 digits and ASCII letters.
    static void MakeRandomSuffix(char (&szSuffix)[kSuffixLength + 1]);

    // Registers a class and creates a hidden window, both under freshly drawn names, so that a window
    // made again after a release, or by a second copy of the library, never meets an old class. The
    // window ignores WM_CLOSE: it is the library's alone, and only its own thread destroys it. On failure
    // shows the system's text for the error in a message box and returns null.
    static HWND CreateHiddenWindow(HINSTANCE hInstance);

    // Chooses and sets the 32-bit double-buffered OpenGL pixel format; false if either step fails.
    static bool SetupPixelFormat(HDC hDC);

private:
    // Under m_lock: the thread of a window that exists or is being made, one reference added for the
    // caller (null when none starts); a thread whose window failed or was destroyed is handed out in
    // pReplaced, to be stopped outside the lock.
    WindowThread* TakeThread(WindowThread*& pReplaced);
    // Stops a thread taken from m_pThread, and lets go of the reference m_pThread held; null does nothing.
    static void Stop(WindowThread* pThread);
    // Puts pThread in the slot under m_lock and returns what was there.
    WindowThread* Exchange(WindowThread*& pSlot, WindowThread* pThread);
    // Under m_lock: the thread whose window is made and still there.
    WindowThread* ReadyThread() const;

    CriticalSection m_lock{0, LockRank::Window, "the invisible window's threads"};
    WindowThread* m_pThread = nullptr;
    // A thread stopped by Release, with one reference, until WaitForReleasedThread.
    WindowThread* m_pReleased = nullptr;
};
