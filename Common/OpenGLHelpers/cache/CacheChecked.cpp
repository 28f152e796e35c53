// The answer of a checking build: the cache's invariants are checked around every operation.
#include "Common/OpenGLHelpers/cache/CacheChecks.h"

#include "platform/LockOrder.h"

namespace
{
// Before any lock of the library is taken: static construction of the executable that links this.
[[maybe_unused]] const bool s_bLockOrderChecked = (LockOrder::EnableChecks(), true);
} // namespace

extern const bool g_bCacheChecksOn = true;
