// WindowThread: the thread that makes the invisible window, pumps its messages and destroys it again,
// with what it shares with the library. A window dies with the thread that made it, and only that thread
// may destroy it, so the window lives on a thread of its own and goes whichever thread asks.
//
// Nobody waits for the thread, to start or to end, under the loader lock or under a lock the loader
// lock's owner may want: it can neither start nor end while another thread holds the loader lock, and
// such a wait would never end. Once asked to stop it holds its own reference to the module and leaves
// with FreeLibraryAndExitThread, so the image stays mapped until it is out of it; a release free to wait
// waits for that end, so that the reference is given back before the release returns. At the library's
// own unload, when no reference keeps the image any more, it is ended without returning into the
// library. (A reference held for the thread's whole life would keep the library loaded after a
// plug-in's last FreeLibrary while the window exists.)
#pragma once

#include <windows.h>

class WindowThread
{
public:
    // Starts the thread, which makes the window; null when it cannot be started. The caller holds the
    // one reference returned.
    static WindowThread* Start();

    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    void AddRef();
    void Release();

    // Whether the thread has made the window or failed to; only then do the three below answer.
    bool IsReady() const;
    // Never call it where the thread's start may be held up for good (see IsLoaderLockHeldByThisThread).
    void WaitUntilReady() const;
    HWND Window() const { return m_hWnd; }
    HDC DC() const { return m_hDC; }
    bool HasPixelFormat() const { return m_bPixelFormat; }

    // Asks the thread to destroy the window, unregister its class and end, and waits a bounded time for
    // the window to go unless this thread holds the loader lock. Once only.
    void Stop();
    // After Stop: waits a bounded time for the thread to have ended, and so given back its reference to
    // the module, unless this thread holds the loader lock. Call it holding none of the library's locks.
    void WaitUntilEnded() const;
    // At the library's own unload, when no reference keeps the image any more: the thread is ended without
    // returning into the library (through system calls queued to its alertable wait, or, when it is held
    // up elsewhere, by TerminateThread), then its class is unregistered. Once only.
    void End();

private:
    WindowThread();
    ~WindowThread();

    static DWORD WINAPI Run(LPVOID pThread);
    void MakeWindow();
    void PumpUntilStopped();
    void DestroyWindowAndClass();
    bool EndInSystemCode();

    volatile LONG m_nRefs;
    HANDLE m_hThread;
    HANDLE m_hReady;
    HANDLE m_hStop;
    HANDLE m_hGone;
    HWND m_hWnd;
    HDC m_hDC;
    bool m_bPixelFormat;
    // Given by Stop: the thread leaves with it.
    HMODULE m_hModule;
    char m_szClassName[260];
};
