// ShareGroup: the holders of the contexts that share one namespace of GL objects (wglShareLists). An
// object of the group may be used with any of its contexts current, through that context's holder,
// and an object deleted on one of them must be forgotten by the records of every holder of the group.
#pragma once

#include "platform/CriticalSection.h"
#include "platform/CriticalSectionGuard.h"

#include <windows.h>

#include <vector>

class GLContextHolder;

class ShareGroup
{
public:
    // hRoot: the context whose names the group shares, which may be a host's context without a holder.
    explicit ShareGroup(HGLRC hRoot) : m_hRoot(hRoot) {}

    ShareGroup(const ShareGroup&) = delete;
    ShareGroup& operator=(const ShareGroup&) = delete;

    HGLRC Root() const { return m_hRoot; }

    // Add throws std::bad_alloc with nothing changed.
    void Add(GLContextHolder* pHolder);
    void Remove(const GLContextHolder* pHolder);

    // The holder of the member context current on this thread; null when none is.
    GLContextHolder* HolderOfCurrentContext() const;

    // Calls visit(holder) for every member; members may be made and deleted on other threads.
    template <typename Visit>
    void ForEachMember(Visit visit) const;
    // Held around changes to what a member records for the group's visits.
    const CriticalSection& MembersLock() const { return m_lock; }

private:
    const HGLRC m_hRoot;
    CriticalSection m_lock{0, LockRank::ShareGroup, "a share group's members"};
    std::vector<GLContextHolder*> m_members;
};

template <typename Visit>
void ShareGroup::ForEachMember(Visit visit) const
{
    CriticalSectionGuard guard(m_lock);
    for (GLContextHolder* pHolder : m_members)
        visit(*pHolder);
}
