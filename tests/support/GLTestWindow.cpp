// The tests' window and the contexts made on it.
#include "support/GLTestWindow.h"

#include <algorithm>

void GLTestWindow::Destroy()
{
    const HGLRC hCurrent = wglGetCurrentContext();
    if (hCurrent && std::find(m_contexts.begin(), m_contexts.end(), hCurrent) != m_contexts.end())
        wglMakeCurrent(nullptr, nullptr);
    // A context the test deleted itself is refused here, harmlessly: only tests on the simulated
    // driver delete their own, and it never hands out a handle twice.
    for (HGLRC hRC : m_contexts)
        wglDeleteContext(hRC);
    m_contexts.clear();
    m_window.Destroy();
}

HGLRC GLTestWindow::CreateContext()
{
    const HGLRC hRC = m_window.CreateContext();
    if (hRC)
        m_contexts.push_back(hRC);
    return hRC;
}

HGLRC GLTestWindow::MakeCurrentContext()
{
    const HGLRC hRC = CreateContext();
    return hRC && wglMakeCurrent(m_window.DeviceContext(), hRC) ? hRC : nullptr;
}
