// ContextWarden: the context manager singleton that GetContextWarden hands out, and the making of the
// invisible window whose device context carries the resource manager's contexts.
#pragma once

#include "IContextWarden.h"

#include <cstddef>

class ContextWarden : public IContextWarden
{
public:
    ContextWarden() = default;
    // Last entry of the object's table of operations; there is nothing to release.
    virtual ~ContextWarden() = default;

    ContextWarden(const ContextWarden&) = delete;
    ContextWarden& operator=(const ContextWarden&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;
    int STDMETHODCALLTYPE EnsureHiddenWindow() noexcept override;
    BOOL STDMETHODCALLTYPE ClearCurrentContext() noexcept override;

    static const size_t kSuffixLength = 7;

    // kSuffixLength characters drawn with rand() from the 62 digits and ASCII letters.
    static void MakeRandomSuffix(char (&szSuffix)[kSuffixLength + 1]);

    // Registers a class and creates a hidden window, both under freshly drawn names, so that a window
    // made again after a release, or by a second copy of the library, never meets an old class. On
    // failure shows the system's text for the error in a message box and returns null.
    static HWND CreateInvisibleWindow(HINSTANCE hInstance);

    // Chooses and sets the 32-bit double-buffered OpenGL pixel format; false if either step fails.
    static bool SetupPixelFormat(HDC hDC);
};

extern ContextWarden g_contextWarden;
