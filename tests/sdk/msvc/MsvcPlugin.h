// A plug-in built the way Microsoft's compiler builds one (clang-cl in the MSVC ABI, without a C
// runtime) against the installed SDK: the checks of the slots that pass structs, bools and 64-bit
// values, each against what GL itself says.
#pragma once

#include "Warden.h"

// GL names beyond OpenGL 1.1's, from mingw-w64's glext.h.
#include <GL/glext.h>

// Warden.dll's exports as this build reaches them: through Warden.lib (bound at load or delay-loaded)
// or through LoadLibrary.
struct WardenExports
{
    PFN_GetContextWarden pfnGetContextWarden;
    PFN_GetGlobalLogger pfnGetGlobalLogger;
    PFN_GetResourceWarden pfnGetResourceWarden;
};
bool ReachExports(WardenExports* pExports);
// Ends the process with the exit code, letting go of Warden.dll the way the route allows.
void EndProcess(UINT nExitCode);
// How ReachExports found them, for the report.
extern const char* const kExportsRoute;

// Ends the process without the DLLs' detach at exit: Wine now and then kills a process in
// ExitProcess while another thread owns a window with an OpenGL pixel format, as the manager's
// invisible window (docs/QUIRKS.md). An imported DLL cannot be freed first to stop that thread.
void EndWithoutDetach(UINT nExitCode);

// What every group of checks works with: the manager, and a context of its own made for the
// plug-in and current on this thread.
struct PluginFixture
{
    const WardenExports* pExports;
    IResourceWardenExternalContext* pWarden;
    IGLContext* pContext;
};

// A vertex shader that passes the position through, in plain text.
extern const char kPlainVertex[];

void Print(const char* pszFormat, ...);
// Whole-word test against the current context's extension string: a check of a feature the driver
// lacks is skipped with a line saying so.
bool DriverNames(const char* pszExtension);
bool Check(bool bPassed, const char* pszFile, int nLine, const char* pszWhat);
#define CHECK(condition) Check(!!(condition), __FILE__, __LINE__, #condition)

// The groups, one per source file; PackedOneChecks.cpp is built with /Zp1.
void CheckInterfaceIds();
void CheckLoggerSlots(const PluginFixture& fixture);
void CheckContextSlots(const PluginFixture& fixture);
void CheckTextureSlots(const PluginFixture& fixture);
void CheckBufferAndQuerySlots(const PluginFixture& fixture);
void CheckShaderSlots(const PluginFixture& fixture);
void CheckExternalContextSlots(const PluginFixture& fixture);
void CheckUnderPackingOne(const PluginFixture& fixture);
