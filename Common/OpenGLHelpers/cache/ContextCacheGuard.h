// ContextCacheGuard: a context's part of the cache locked for the life of a block, unless this thread
// holds its lock already: an operation that works under its context's part lock (a render target, a
// read-back) makes requests and give-backs on that same context, and none of them enters the lock a
// second time.
#pragma once

#include "Common/OpenGLHelpers/cache/ContextCache.h"

#include <windows.h>

class ContextCacheGuard
{
public:
    explicit ContextCacheGuard(const ContextCache& context)
        : m_pLock(context.Lock().IsHeldByThisThread() ? nullptr : &context.Lock())
    {
        if (m_pLock)
            m_pLock->Enter();
    }
    ~ContextCacheGuard()
    {
        if (m_pLock)
            m_pLock->Leave();
    }

    ContextCacheGuard(const ContextCacheGuard&) = delete;
    ContextCacheGuard& operator=(const ContextCacheGuard&) = delete;

private:
    const CriticalSection* m_pLock;
};
