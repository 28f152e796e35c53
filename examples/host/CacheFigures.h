// What the manager's cache did over a run, as its statistics interface counts it: the figures at the
// start, once every clip had done its first frame, and at the end; and the kinds of object the
// host's reports show.
#pragma once

#include "Warden.h"

struct CacheFigures
{
    ResourceWardenStatistics start;
    ResourceWardenStatistics afterFirstFrames;
    ResourceWardenStatistics end;
    bool bEndRead = true; // false: a thread left stuck kept the figures at the end from being read
};

struct CacheKind
{
    const char* pszName;
    int nKind;
};

// The kinds an effect asks the cache for.
const CacheKind kCacheKinds[] = {{"textures", WARDEN_KIND_TEXTURES},
                                 {"programs", WARDEN_KIND_PROGRAMS},
                                 {"framebuffers", WARDEN_KIND_FRAMEBUFFERS},
                                 {"renderbuffers", WARDEN_KIND_RENDERBUFFERS}};

// A count's growth from one reading to another.
inline LONG Since(const LONG* anNow, const LONG* anThen, int nKind)
{
    return anNow[nKind] - anThen[nKind];
}
