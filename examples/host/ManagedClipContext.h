// A clip on an unshared context the manager makes for it on its invisible window, kept current on the
// clip's thread from the first frame to the last.
#pragma once

#include "ClipContext.h"

class ManagedClipContext : public ClipContext
{
public:
    explicit ManagedClipContext(IResourceWarden* pWarden);

    bool Open() override;
    IGLContext* BeginFrame() override;
    void EndFrame(IGLContext* pContext) override;
    void Close() override;
    const char* Kind() const override { return "made by Warden"; }

private:
    IResourceWarden* m_pWarden;
    IGLContext* m_pContext;
};
