// Making an object's context current for one operation.
#include "Common/OpenGLHelpers/CurrentContextScope.h"

CurrentContextScope::CurrentContextScope(const GLContext& context)
    : m_previous(wglGetCurrentContext(), wglGetCurrentDC()), m_bSwitched(false), m_bCurrent(context.GetRC() != nullptr)
{
    if (!m_bCurrent || context.GetRC() == m_previous.GetRC())
        return;
    m_bSwitched = true;
    m_bCurrent = wglMakeCurrent(context.GetDC(), context.GetRC()) != FALSE;
}

// A failed switch leaves no context current on Windows, so the previous one is put back either way.
CurrentContextScope::~CurrentContextScope()
{
    if (m_bSwitched)
        wglMakeCurrent(m_previous.GetDC(), m_previous.GetRC());
}
