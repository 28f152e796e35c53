// The resource manager's side of the cache: the holder behind an interface pointer, the extension
// table of the calling context, a new record's common part, and the invariant check under the lock.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include "Common/OpenGLHelpers/manager/CacheOperation.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

GLContextHolder* ResourceWarden::HolderOf(IGLContext* pContext)
{
    return static_cast<GLContextHolder*>(pContext);
}

void ResourceWarden::InitRecord(GLResourceBasicInfo& record, const GLContext& context, const ResourceKey::View& key)
{
    record.hRC = context.GetRC();
    record.hDC = context.GetDC();
    record.nRef = 1;
    record.nLastUseTime = m_cache.Now();
    record.nCreateTime = m_cache.Now();
    ResourceKey::CopyName(record.szName, key);
    record.UpdateSize();
}

std::string ResourceWarden::CheckCacheInvariants()
{
    CacheOperation operation(*this, nullptr);
    const std::string failure = m_cache.CheckInvariants();
    return failure.empty() ? CheckContexts() : failure;
}

std::string ResourceWarden::CheckContexts()
{
    m_lock.ExpectHeld("ResourceWarden::CheckContexts");
    std::string failure;
    m_cache.ForEachContext([&](ContextCache& context) {
        if (failure.empty() && !m_contexts.FindByRenderingContext(context.GetRC()) && !context.HasRecords())
            failure = "a part of the cache outlives its context";
    });
    if (failure.empty())
        failure = m_contexts.CheckInvariants();
    return failure.empty() ? m_contextLocks.CheckInvariants() : failure;
}
