// The three exported functions: each hands out one of the library's singletons.
#include "WardenExports.h"

#include "Common/OpenGLHelpers/manager/ContextWarden.h"
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "log/GlobalLogger.h"

IContextWarden* WINAPI GetContextWarden(void)
{
    return &g_contextWarden;
}

IGlobalLogger* WINAPI GetGlobalLogger(void)
{
    return &g_globalLogger;
}

IResourceWarden* WINAPI GetResourceWarden(void)
{
    g_resourceWarden.AddRef();
    return &g_resourceWarden;
}
