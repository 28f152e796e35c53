// ContextWarden: the context manager singleton that GetContextWarden hands out, a second way to the
// invisible window whose device context carries the resource manager's contexts.
#pragma once

#include "IContextWarden.h"

class InvisibleWindow;

class ContextWarden : public IContextWarden
{
public:
    explicit ContextWarden(InvisibleWindow& window) : m_window(window) {}
    // Last entry of the object's table of operations; there is nothing to release.
    virtual ~ContextWarden() = default;

    ContextWarden(const ContextWarden&) = delete;
    ContextWarden& operator=(const ContextWarden&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;
    int STDMETHODCALLTYPE EnsureHiddenWindow() noexcept override;
    BOOL STDMETHODCALLTYPE ClearCurrentContext() noexcept override;

private:
    InvisibleWindow& m_window;
};

extern ContextWarden g_contextWarden;
