// Where a clip renders: a context the manager makes for it, or the host's own lent through the
// external-context operations. Every call comes from the clip's own thread.
#pragma once

#include "Warden.h"

class ClipContext
{
public:
    virtual ~ClipContext() = default;

    // Once, before the first frame; false when the context cannot be had.
    virtual bool Open() = 0;

    // The context for one frame, current on the calling thread; null on failure.
    virtual IGLContext* BeginFrame() = 0;
    virtual void EndFrame(IGLContext* pContext) = 0;

    // Once, after the last frame (also after a failed one); the thread has no context current after it.
    virtual void Close() = 0;

    // How the summary names the kind of context.
    virtual const char* Kind() const = 0;
};
