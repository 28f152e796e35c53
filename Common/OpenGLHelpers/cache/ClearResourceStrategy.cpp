// The strategies that report the handed-out records they must keep.
#include "Common/OpenGLHelpers/cache/ClearResourceStrategy.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "log/LogMessage.h"

bool ClearResourceByContextStrategy::NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord)
{
    // The holder must not be null here; ClearResourcesOfContext returns early on a null one before
    // it builds this strategy.
    const HGLRC hRC = m_pHolder->GetGLContext().GetRC();
    // Compared before nRef, so that a handed-out record of another context is passed over without
    // a warning.
    if (pRecord->hRC != hRC)
        return false;
    LogScope scope("ClearResourceByContextStrategy::NeedClearResource");
    if (pRecord->nRef != 0)
        LOG_MESSAGE(scope, LOG_WARNING, "Ref counter of resource is not 0, cannot release resource (context 0x%x)",
                    static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hRC)));
    return pRecord->nRef == 0;
}

bool FinalClearAllResourceStrategy::NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord)
{
    LogScope scope("FinalClearAllResourceStrategy::NeedClearResource");
    if (pRecord->nRef != 0)
        LOG_MESSAGE(scope, LOG_WARNING, "Cannot release resoucre. nRef is %d for resoucres", pRecord->nRef);
    // A record with nRef 1 gives false, so ClearCandidate returns before any context switch and
    // the record stays in its list.
    return pRecord->nRef == 0;
}
