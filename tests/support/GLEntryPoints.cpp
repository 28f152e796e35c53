// Looking up the tests' extension entry points.
#include "support/GLEntryPoints.h"

bool GLEntryPoints::Load()
{
    *this = GLEntryPoints();
    // The slots were reset just before this test, so pointers from an earlier context do not
    // survive a failed load.
    if (!wglGetCurrentContext())
        return false;
#define WARDEN_TEST_ENTRY_LOOKUP(type, name)                                                                           \
    name = reinterpret_cast<type>(reinterpret_cast<void (*)()>(wglGetProcAddress(#name)));
    WARDEN_TEST_ENTRY_POINTS(WARDEN_TEST_ENTRY_LOOKUP)
#undef WARDEN_TEST_ENTRY_LOOKUP
    return true;
}
