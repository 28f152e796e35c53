// The invisible window's thread: its start, its message loop and its two ways to end.
#include "Common/OpenGLHelpers/window/WindowThread.h"

#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "platform/LoaderLock.h"
#include "platform/ModuleInstance.h"

#include <initializer_list>
#include <new>

namespace
{
// How long a stop waits for the window to go, and then for the thread to end. Bounded: the thread may be
// held up inside a hook or the system's code, and the release then goes on while the thread finishes on
// its own.
const DWORD kStopTimeoutMs = 5000;
// How long the unload waits for the thread to destroy its window, and then for an ended thread (whose
// windows the system destroys) before it unregisters the class. An ended thread runs no DLL entry
// routine, so the loader lock does not hold it.
const DWORD kEndTimeoutMs = 1000;

// The window thread's start, pixel format and end all need the loader lock: while this thread holds that
// lock, the window thread may be waiting for it, and no wait for it ends.
void WaitForStopUnlessLoaderLocked(HANDLE hObject)
{
    if (!IsLoaderLockHeldByThisThread())
        WaitForSingleObject(hObject, kStopTimeoutMs);
}
} // namespace

WindowThread::WindowThread()
    : m_nRefs(2), m_hThread(nullptr), m_hReady(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hStop(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_hGone(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hWnd(nullptr), m_hDC(nullptr), m_bPixelFormat(false), m_hModule(nullptr), m_szClassName()
{
}

WindowThread::~WindowThread()
{
    for (HANDLE hHandle : {m_hThread, m_hReady, m_hStop, m_hGone})
        if (hHandle)
            CloseHandle(hHandle);
}

// Two references from the start: the caller's and the thread's own.
WindowThread* WindowThread::Start()
{
    WindowThread* pThread = new (std::nothrow) WindowThread();
    if (!pThread)
        return nullptr;
    if (pThread->m_hReady && pThread->m_hStop && pThread->m_hGone)
        pThread->m_hThread = CreateThread(nullptr, 0, &Run, pThread, 0, nullptr);
    if (!pThread->m_hThread)
    {
        delete pThread;
        return nullptr;
    }
    return pThread;
}

void WindowThread::AddRef()
{
    InterlockedIncrement(&m_nRefs);
}

void WindowThread::Release()
{
    if (InterlockedDecrement(&m_nRefs) == 0)
        delete this;
}

bool WindowThread::IsReady() const
{
    return WaitForSingleObject(m_hReady, 0) == WAIT_OBJECT_0;
}

void WindowThread::WaitUntilReady() const
{
    WaitForSingleObject(m_hReady, INFINITE);
}

void WindowThread::Stop()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Run), &hModule);
    m_hModule = hModule;
    // SetEvent orders the write before it: the thread reads the module after its wait.
    SetEvent(m_hStop);
    WaitForStopUnlessLoaderLocked(m_hGone);
}

// The thread's handle is signalled once FreeLibraryAndExitThread has given the module back and every DLL
// has seen the thread detach.
void WindowThread::WaitUntilEnded() const
{
    WaitForStopUnlessLoaderLocked(m_hThread);
}

void WindowThread::End()
{
    const bool bEndedInSystemCode = EndInSystemCode();
    if (!bEndedInSystemCode)
    {
        // Held up in a hook or in the system's code, where it cannot be reached without returning into
        // the library first. Its stack is lost, once, rather than the process.
        TerminateThread(m_hThread, 0);
        if (WaitForSingleObject(m_hThread, kEndTimeoutMs) != WAIT_OBJECT_0)
            return;
    }
    if (m_szClassName[0])
        UnregisterClassA(m_szClassName, GetModuleInstance());
    // The thread's own reference, which it never gives back now; it no longer touches this object.
    Release();
}

// The three calls are queued while the thread is suspended, so that it runs them in one alertable wait:
// once the window is destroyed and the event set, it exits without returning into the library (its
// exit then waits for the loader lock, in the system's code). Each is a system function whose one
// 32-bit argument and __stdcall convention match an APC's.
bool WindowThread::EndInSystemCode()
{
    const auto asApc = [](auto pfnSystem) { return reinterpret_cast<PAPCFUNC>(reinterpret_cast<void*>(pfnSystem)); };
    bool bQueued = SuspendThread(m_hThread) != static_cast<DWORD>(-1);
    if (bQueued)
    {
        bQueued = QueueUserAPC(asApc(&DestroyWindow), m_hThread, reinterpret_cast<ULONG_PTR>(m_hWnd)) &&
                  QueueUserAPC(asApc(&SetEvent), m_hThread, reinterpret_cast<ULONG_PTR>(m_hGone)) &&
                  QueueUserAPC(asApc(&ExitThread), m_hThread, 0);
        ResumeThread(m_hThread);
    }
    return bQueued && WaitForSingleObject(m_hGone, kEndTimeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI WindowThread::Run(LPVOID pParameter)
{
    WindowThread& thread = *static_cast<WindowThread*>(pParameter);
    // A thread that could start only after its release (held up by the loader lock) makes no window.
    if (WaitForSingleObject(thread.m_hStop, 0) != WAIT_OBJECT_0)
        thread.MakeWindow();
    SetEvent(thread.m_hReady);
    thread.PumpUntilStopped();
    thread.DestroyWindowAndClass();
    SetEvent(thread.m_hGone);
    const HMODULE hModule = thread.m_hModule;
    thread.Release();
    if (hModule)
        FreeLibraryAndExitThread(hModule, 0);
    return 0;
}

void WindowThread::MakeWindow()
{
    m_hWnd = InvisibleWindow::CreateHiddenWindow(GetModuleInstance());
    if (!m_hWnd)
        return;
    GetClassNameA(m_hWnd, m_szClassName, sizeof(m_szClassName));
    m_hDC = ::GetDC(m_hWnd);
    // ChoosePixelFormat and SetPixelFormat take the loader lock (under Wine, on first use): here, on this
    // thread, they hold no lock of the library's while they wait for it.
    m_bPixelFormat = InvisibleWindow::SetupPixelFormat(m_hDC);
}

// Also without a window: the thread ends only when asked, so that it always leaves the same way. The wait
// is alertable for End's calls.
void WindowThread::PumpUntilStopped()
{
    for (;;)
    {
        if (MsgWaitForMultipleObjectsEx(1, &m_hStop, INFINITE, QS_ALLINPUT, MWMO_ALERTABLE | MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0)
            return;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void WindowThread::DestroyWindowAndClass()
{
    if (!m_hWnd)
        return;
    ReleaseDC(m_hWnd, m_hDC);
    DestroyWindow(m_hWnd);
    UnregisterClassA(m_szClassName, GetModuleInstance());
}
