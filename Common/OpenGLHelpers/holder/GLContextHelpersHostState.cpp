// GLContextHolder: a host context's GL state saved before a plug-in works on it and put back
// afterwards, through the save area that only an external context's holder has.
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

#include "Common/OpenGLHelpers/holder/HostStateSave.h"

#include <new>

bool GLContextHolder::MakeHostStateSave(bool bExternal)
{
    if (bExternal && !m_pHostState)
        m_pHostState.reset(new (std::nothrow) HostStateSave(*this));
    return !bExternal || m_pHostState;
}

void GLContextHolder::SaveHostState()
{
    if (!IsHostStateReachable())
        return;
    m_pHostState->Save(m_bindings, m_stateCache);
    m_packStore.KnowDefaults();
}

void GLContextHolder::RestoreHostState()
{
    if (!IsHostStateReachable())
        return;
    m_pHostState->Restore(m_bindings, m_stateCache);
    m_packStore.Forget();
}

// GetExternalContext saves even when it could not make the context current or initialise its
// holder; acting then would push another context's stacks or call entry points never loaded.
bool GLContextHolder::IsHostStateReachable() const
{
    return m_pHostState && m_bValid && wglGetCurrentContext() == m_context.GetRC();
}
