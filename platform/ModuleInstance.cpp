// The module handle the platform gives DllMain; the invisible window registers its class with it.
#include "platform/ModuleInstance.h"

HINSTANCE g_hInstance = nullptr;

namespace
{
// Written once, under the loader lock, before the teardown that reads it.
bool s_bDetaching = false;
} // namespace

HINSTANCE GetModuleInstance()
{
    return g_hInstance;
}

void MarkModuleDetaching()
{
    s_bDetaching = true;
}

bool IsModuleDetaching()
{
    return s_bDetaching;
}
