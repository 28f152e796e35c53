// The answer of a checking build: the cache's invariants are checked around every operation.
#include "Common/OpenGLHelpers/cache/CacheChecks.h"

bool AreCacheChecksOn()
{
    return true;
}
