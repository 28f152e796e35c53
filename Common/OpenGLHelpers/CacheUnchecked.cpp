// The product's answer: no check, so that an operation costs nothing for it.
#include "Common/OpenGLHelpers/CacheChecks.h"

bool AreCacheChecksOn()
{
    return false;
}
