// The product's answer: no check, so that an operation costs nothing for it.
#include "Common/OpenGLHelpers/cache/CacheChecks.h"

extern const bool g_bCacheChecksOn = false;
