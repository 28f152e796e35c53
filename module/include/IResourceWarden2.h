// IResourceWarden2: IResourceWarden with explicit eviction of idle cached objects.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include "IResourceWarden.h"

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IResourceWarden2, "F46086DF-06E6-4908-ACC5-A1949D1D81CE",
                    0xF46086DF, 0x06E6, 0x4908, 0xAC, 0xC5, 0xA1, 0x94, 0x9D, 0x1D, 0x81, 0xCE);

// Kinds of cached object that ClearUnusedResourcesFromCache may evict; other bits are ignored.
enum ResourceKind
{
    RESOURCE_KIND_TEXTURES = 1,
    RESOURCE_KIND_RENDER_BUFFERS = 2,
    RESOURCE_KIND_BUFFERS = 4
};

struct IResourceWarden2 : public IResourceWarden
{
    // Slot 18: deletes the idle cached objects of the kinds in nKinds (ResourceKind bits), of every
    // context that no other thread holds. Objects still handed out stay.
    virtual void STDMETHODCALLTYPE ClearUnusedResourcesFromCache(IGLContext* pContext, int nKinds) = 0;
};

#pragma pack(pop)

#endif // __cplusplus
