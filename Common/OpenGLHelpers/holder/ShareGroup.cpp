// The members of a share group.
#include "Common/OpenGLHelpers/holder/ShareGroup.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "platform/CriticalSectionGuard.h"

#include <algorithm>

// Members are plain pointers that the group never deletes, kept in order of arrival; adding one
// twice lists it twice.
void ShareGroup::Add(GLContextHolder* pHolder)
{
    CriticalSectionGuard guard(m_lock);
    m_members.push_back(pHolder);
}

void ShareGroup::Remove(const GLContextHolder* pHolder)
{
    CriticalSectionGuard guard(m_lock);
    // Drops every entry equal to pHolder; a holder that was never added leaves the list unchanged.
    m_members.erase(std::remove(m_members.begin(), m_members.end(), pHolder), m_members.end());
}

GLContextHolder* ShareGroup::HolderOfCurrentContext() const
{
    // The current context belongs to the calling thread, so it is read before taking the lock.
    const HGLRC hCurrent = wglGetCurrentContext();
    // Without this exit, a member whose context handle is null would match.
    if (!hCurrent)
        return nullptr;
    CriticalSectionGuard guard(m_lock);
    const auto found = std::find_if(m_members.begin(), m_members.end(), [hCurrent](const GLContextHolder* pHolder) {
        return pHolder->GetGLContext().GetRC() == hCurrent;
    });
    return found != m_members.end() ? *found : nullptr;
}
