// OwnManager: a resource manager of the benchmark executable's own, on an invisible window of its own,
// with one context of the manager's made current on this thread, for benchmarks that must see the
// library's work from inside their own process (its heap, its GL calls).
#pragma once

#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"

class OwnManager
{
public:
    // Reports on the error output when the manager gives no context.
    OwnManager();
    // Gives the context back and lets go of it on this thread, then the manager's reference.
    ~OwnManager();

    OwnManager(const OwnManager&) = delete;
    OwnManager& operator=(const OwnManager&) = delete;

    ResourceWarden& Warden() { return m_warden; }
    // Null when the manager made none.
    IGLContext* Context() const { return m_pContext; }

private:
    InvisibleWindow m_window;
    ResourceWarden m_warden;
    IGLContext* m_pContext;
};
