// The host's context through StartUsingExternalContext, GetExternalContext, ReleaseExternalContext and
// FinishUsingExternalContext.
#include "HostClipContext.h"

HostClipContext::HostClipContext(IResourceWardenExternalContext* pManager, GLContext hostContext)
    : m_pManager(pManager), m_hostContext(hostContext), m_bStarted(false)
{
}

bool HostClipContext::Open()
{
    m_bStarted = m_pManager->StartUsingExternalContext(m_hostContext);
    return m_bStarted;
}

IGLContext* HostClipContext::BeginFrame()
{
    return m_pManager->GetExternalContext(m_hostContext);
}

void HostClipContext::EndFrame(IGLContext* pContext)
{
    // Puts back the host's state and what was current on this thread before: nothing.
    m_pManager->ReleaseExternalContext(pContext);
}

void HostClipContext::Close()
{
    if (m_bStarted)
        m_pManager->FinishUsingExternalContext(m_hostContext);
    m_bStarted = false;
}
