// Everything a plug-in needs to use Warden.dll: the exported functions and every interface, value
// type and code they hand out.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include "WardenExports.h"

#include "IContextWarden.h"
#include "IGlobalLoggerSink.h"
#include "IResourceWardenExternalContext.h"
#include "IResourceWardenStatistics.h"

#endif // __cplusplus
