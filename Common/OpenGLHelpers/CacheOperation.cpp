// The resource manager's operation frame.
#include "Common/OpenGLHelpers/CacheOperation.h"

#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "Common/OpenGLHelpers/ResourceWarden.h"
#include "log/DynamicLog.h"

// Holds the manager's lock from construction to destruction, so what Enter, Adopt and Finish do
// through m_warden runs under it; Enter stops at the first failed step, before a holder is
// adopted.
CacheOperation::CacheOperation(ResourceWarden& warden, const char* pszScope)
    : m_warden(warden), m_lock(warden.m_lock), m_pHolder(nullptr)
{
    if (pszScope)
        m_scope.emplace(pszScope);
}

// Members go in reverse order of declaration: the context switch is undone first, then the log
// scope closes, and the lock is released last.
CacheOperation::~CacheOperation() = default;

bool CacheOperation::Enter(GLContextHolder* pHolder)
{
    if (!pHolder || !EnterContext(pHolder->GetGLContext()))
        return false;
    Adopt(pHolder);
    BeginGLWork();
    return true;
}

bool CacheOperation::EnterContext(const GLContext& context)
{
    // Made only here, so that an operation that switches nothing makes no WGL call.
    m_contextSwitch.emplace();
    return m_contextSwitch->To(context);
}

void CacheOperation::Adopt(GLContextHolder* pHolder)
{
    m_pHolder = pHolder;
    if (pHolder)
        m_warden.AdoptExtensionTable(pHolder);
}

void CacheOperation::BeginGLWork()
{
    if (g_bDynamicLog)
        m_warden.ClearGLErrors();
}

bool CacheOperation::Finish()
{
    return g_bDynamicLog ? m_warden.CheckGLErrors() : true;
}
