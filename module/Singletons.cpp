// The library's four static objects. One translation unit fixes their order: constructed in this
// order before DllMain's first call, destroyed in the reverse order after its last.
#include "Common/OpenGLHelpers/ContextWarden.h"
#include "Common/OpenGLHelpers/ResourceWarden.h"
#include "log/GlobalLogger.h"
#include "log/LogFileStream.h"

ContextWarden g_contextWarden;
// Its constructor reads the log switch, so the switch is settled before any export can be called.
ResourceWarden g_resourceWarden;
GlobalLogger g_globalLogger;
LogFileStream g_logFile;
