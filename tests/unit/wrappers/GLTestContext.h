// The ground the wrapper tests stand on, on either driver: a hidden window, one WGL context current
// on it and a GLContextHolder initialised on that context as one of the library's own.
#pragma once

#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "HiddenGLWindow.h"

class GLTestContext
{
public:
    GLTestContext() = default;
    ~GLTestContext() { Destroy(); }

    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // True when the context is current and the holder found it good enough.
    bool Create()
    {
        if (!m_window.Create())
            return false;
        m_hRC = m_window.CreateContext();
        if (!m_hRC || !m_holder.SetContext(GLContext(m_hRC, m_window.DeviceContext())))
            return false;
        return m_holder.Initialize(false);
    }

    void Destroy()
    {
        wglMakeCurrent(nullptr, nullptr);
        if (m_hRC)
            wglDeleteContext(m_hRC);
        m_hRC = nullptr;
        m_window.Destroy();
    }

    GLContextHolder& Holder() { return m_holder; }

private:
    HiddenGLWindow m_window;
    HGLRC m_hRC = nullptr;
    GLContextHolder m_holder;
};
