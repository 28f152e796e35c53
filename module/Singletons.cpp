// The library's static objects. One translation unit fixes their order: constructed in this order
// before DllMain's first call, destroyed in the reverse order after its last.
#include "Common/OpenGLHelpers/manager/ContextWarden.h"
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "log/GlobalLogger.h"
#include "log/LogFileStream.h"
#include "log/TraceFile.h"
#include "log/TraceRecorder.h"

// The trace's buffers outlive every scope, and its file is written once every other singleton is gone.
TraceRecorder g_traceRecorder;
TraceFile g_traceFile;
// Both managers reach the window, which outlives them: the resource manager's destructor may still
// release it.
InvisibleWindow g_invisibleWindow;
ContextWarden g_contextWarden(g_invisibleWindow);
// Its constructor reads the log switch, so the switch is settled before any export can be called.
ResourceWarden g_resourceWarden(g_invisibleWindow);
GlobalLogger g_globalLogger;
LogFileStream g_logFile;
