// A clip on the host's own context, lent to the manager: registered once, borrowed for each frame
// (the manager saves the host's GL state and puts it back afterwards), and finished with at the end,
// when the manager deletes what it made on it.
#pragma once

#include "ClipContext.h"

class HostClipContext : public ClipContext
{
public:
    HostClipContext(IResourceWardenExternalContext* pManager, GLContext hostContext);

    bool Open() override;
    IGLContext* BeginFrame() override;
    void EndFrame(IGLContext* pContext) override;
    void Close() override;
    const char* Kind() const override { return "host's, lent"; }

private:
    IResourceWardenExternalContext* m_pManager;
    GLContext m_hostContext;
    bool m_bStarted;
};
