// CacheChecks: whether the resource manager checks its cache's invariants around every outermost
// operation. The library only asks; each executable links one answer, warden_cache_checked (the
// reliability suite, the cache fuzz target, and everything built with WARDEN_CHECK_INVARIANTS on) or
// warden_cache_unchecked (the product), so that the library is compiled once for both.
#pragma once

// Constant-initialised in each answer, so that an operation reads it with no call, at any time of the
// process's start.
extern const bool g_bCacheChecksOn;
