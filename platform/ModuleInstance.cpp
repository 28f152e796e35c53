// The module handle the platform gives DllMain; the invisible window registers its class with it.
#include "platform/ModuleInstance.h"

HINSTANCE g_hInstance = nullptr;

HINSTANCE GetModuleInstance()
{
    return g_hInstance;
}
