// IResourceWardenStatistics: what the resource manager's cache has done since the library was loaded
// and what it holds now, as the manager itself counts it. Reached by QueryInterface from the manager
// (any of its interfaces) with IID_IResourceWardenStatistics; its references are the manager's.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte). The structure is 132 bytes, whatever the plug-in's packing.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <unknwn.h>

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IResourceWardenStatistics, "A99AB802-803F-432F-B61F-915FC3F92444",
                    0xA99AB802, 0x803F, 0x432F, 0xB6, 0x1F, 0x91, 0x5F, 0xC3, 0xF9, 0x24, 0x44);

// The kinds of object the cache keeps; indexes into the per-kind figures.
enum WardenObjectKind
{
    WARDEN_KIND_TEXTURES = 0,
    WARDEN_KIND_BUFFERS = 1,
    WARDEN_KIND_PROGRAMS = 2,
    WARDEN_KIND_FRAMEBUFFERS = 3,
    WARDEN_KIND_RENDERBUFFERS = 4,
    WARDEN_KIND_QUERIES = 5,
    WARDEN_KIND_COUNT = 6
};

// Why the cache deleted idle objects; indexes into anEvicted.
enum WardenEvictionReason
{
    WARDEN_EVICTED_BY_BUDGET = 0,  // over budget: the newest-made idle ones, down to half the budget
    WARDEN_EVICTED_BY_AGE = 1,     // not handed out for more than a minute
    WARDEN_EVICTED_BY_CONTEXT = 2, // their context went away
    WARDEN_EVICTED_ALL = 3,        // ClearUnusedResourcesFromCache, a failed creation's retry, teardown
    WARDEN_EVICTION_COUNT = 4
};

struct ResourceWardenStatistics
{
    int nStructBytes;                    // set by the caller to sizeof(ResourceWardenStatistics)
    LONG anMade[WARDEN_KIND_COUNT];      // requests for which an object was made anew
    LONG anReused[WARDEN_KIND_COUNT];    // requests served with an idle object of the cache
    LONG anIdle[WARDEN_KIND_COUNT];      // objects in the cache now that wait for a request
    LONG anHandedOut[WARDEN_KIND_COUNT]; // objects in the cache now that a caller holds
    LONGLONG nChargedKilobytes;          // what the objects in the cache now are charged
    LONGLONG nBudgetKilobytes;           // -1 until the first context has sized the budget
    LONG anEvicted[WARDEN_EVICTION_COUNT]; // objects deleted by the cache, by reason
};
WARDEN_CHECK_SIZE(ResourceWardenStatistics, 132);

struct IResourceWardenStatistics : public IUnknown
{
    // Slot 3: fills *pStatistics with the figures at one moment; false, with nothing written, for a
    // null pointer or an nStructBytes smaller than this header's structure.
    virtual bool STDMETHODCALLTYPE GetStatistics(ResourceWardenStatistics* pStatistics) = 0;
};

#pragma pack(pop)

#endif // __cplusplus
