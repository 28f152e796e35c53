// A context of the clip's own from GetSharedContext(GLContext()).
#include "ManagedClipContext.h"

ManagedClipContext::ManagedClipContext(IResourceWarden* pWarden) : m_pWarden(pWarden), m_pContext(nullptr)
{
}

bool ManagedClipContext::Open()
{
    // A null rendering context asks for a context shared with no other; a newly made one is current
    // on return, one handed out again is made current here. MakeCurrent reports success whatever WGL
    // said, so what is current is checked.
    m_pContext = m_pWarden->GetSharedContext(GLContext());
    if (!m_pContext)
        return false;
    m_pContext->MakeCurrent();
    return wglGetCurrentContext() == m_pContext->GetContext()->GetRC();
}

IGLContext* ManagedClipContext::BeginFrame()
{
    return m_pContext;
}

void ManagedClipContext::EndFrame(IGLContext*)
{
}

void ManagedClipContext::Close()
{
    // Given back while still current, since the give-back unbinds its framebuffers in it; then let go
    // of, as the next user of the context may be on another thread.
    if (m_pContext)
        m_pWarden->ReleaseSharedContext(m_pContext);
    wglMakeCurrent(nullptr, nullptr);
    m_pContext = nullptr;
}
