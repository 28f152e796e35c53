// The three functions Warden.dll exports, as a plug-in declares and looks them up.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>

struct IContextWarden;
struct IGlobalLogger;
struct IResourceWarden;

extern "C" {
// The context manager singleton; no reference is added.
IContextWarden* WINAPI GetContextWarden(void);
// The diagnostic logger singleton; no reference is added.
IGlobalLogger* WINAPI GetGlobalLogger(void);
// The resource manager singleton, with one reference added that the caller gives back with Release.
IResourceWarden* WINAPI GetResourceWarden(void);
}

typedef IContextWarden*(WINAPI* PFN_GetContextWarden)(void);
typedef IGlobalLogger*(WINAPI* PFN_GetGlobalLogger)(void);
typedef IResourceWarden*(WINAPI* PFN_GetResourceWarden)(void);

#endif // __cplusplus
