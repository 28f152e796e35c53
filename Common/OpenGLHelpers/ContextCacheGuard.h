// ContextCacheGuard: a context's part of the cache locked for the life of a block, unless this thread
// holds its lock already: an operation that works under its context's lock (a render target, a
// read-back) makes requests and give-backs on that same context, and none of them enters the lock a
// second time.
#pragma once

#include "Common/OpenGLHelpers/ContextCache.h"

#include <windows.h>

class ContextCacheGuard
{
public:
    explicit ContextCacheGuard(const ContextCache& context)
        : m_pSection(context.Lock().IsHeldByThisThread() ? nullptr : context.Lock().Get())
    {
        if (m_pSection)
            EnterCriticalSection(m_pSection);
    }
    ~ContextCacheGuard()
    {
        if (m_pSection)
            LeaveCriticalSection(m_pSection);
    }

    ContextCacheGuard(const ContextCacheGuard&) = delete;
    ContextCacheGuard& operator=(const ContextCacheGuard&) = delete;

private:
    CRITICAL_SECTION* m_pSection;
};
