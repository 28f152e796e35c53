// The IDs this compiler attaches to the interface types (__declspec(uuid), from the text form) are
// the IID_ constants (from the numbers), and QueryInterface by type finds them.
#include "MsvcPlugin.h"

void CheckInterfaceIds()
{
    struct Id
    {
        const char* pszInterface;
        const IID& uuidof;
        const IID& constant;
    };
#define WARDEN_ID(Interface) {#Interface, __uuidof(Interface), IID_##Interface}
    const Id ids[] = {
        WARDEN_ID(IContextWarden), WARDEN_ID(IGlobalLogger), WARDEN_ID(IGlobalLoggerSink),
        WARDEN_ID(IResourceWarden), WARDEN_ID(IResourceWarden2), WARDEN_ID(IResourceWarden3),
        WARDEN_ID(IResourceWardenExternalContext), WARDEN_ID(IGLTexture), WARDEN_ID(IGLTexture2),
        WARDEN_ID(IGLBuffer), WARDEN_ID(IGLBuffer2),
    };
#undef WARDEN_ID
    for (size_t i = 0; i < sizeof(ids) / sizeof(ids[0]); ++i)
        if (!CHECK(IsEqualIID(ids[i].uuidof, ids[i].constant)))
            Print("  for %s\n", ids[i].pszInterface);
}
