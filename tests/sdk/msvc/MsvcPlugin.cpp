// The plug-in's entry point, without a C runtime: reaches the exports, takes a context of the
// manager's own and runs every group of checks on it; the exit code is 0 only when all passed.
#include "MsvcPlugin.h"

#include <stdarg.h>

namespace
{
int s_nChecks = 0;
int s_nFailures = 0;

void Write(const char* pszText, int nLength)
{
    DWORD dwWritten = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), pszText, static_cast<DWORD>(nLength), &dwWritten, NULL);
}

// The groups run in one order on one context; the external context's group comes last, as it
// switches contexts.
int RunChecks(const WardenExports& exports)
{
    CheckInterfaceIds();
    IResourceWardenExternalContext* pWarden =
        static_cast<IResourceWardenExternalContext*>(exports.pfnGetResourceWarden());
    if (!CHECK(pWarden))
        return s_nFailures;
    IGLContext* pContext = pWarden->GetSharedContext(GLContext());
    if (CHECK(pContext && pContext->MakeCurrent()))
    {
        const PluginFixture fixture = {&exports, pWarden, pContext};
        CheckLoggerSlots(fixture);
        CheckContextSlots(fixture);
        CheckTextureSlots(fixture);
        CheckBufferAndQuerySlots(fixture);
        CheckShaderSlots(fixture);
        CheckUnderPackingOne(fixture);
        CheckExternalContextSlots(fixture);
        pWarden->ReleaseSharedContext(pContext);
        wglMakeCurrent(NULL, NULL);
    }
    CHECK(pWarden->Release() == 0);
    return s_nFailures;
}
} // namespace

void Print(const char* pszFormat, ...)
{
    char szLine[1024];
    va_list arguments;
    va_start(arguments, pszFormat);
    const int nLength = wvsprintfA(szLine, pszFormat, arguments);
    va_end(arguments);
    Write(szLine, nLength);
}

bool DriverNames(const char* pszExtension)
{
    const char* p = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    while (p && *p)
    {
        const char* pszName = pszExtension;
        while (*pszName && *p == *pszName)
            ++p, ++pszName;
        if (!*pszName && (*p == ' ' || !*p))
            return true;
        while (*p && *p != ' ')
            ++p;
        while (*p == ' ')
            ++p;
    }
    Print("skipped: the driver lacks %s\n", pszExtension);
    return false;
}

bool Check(bool bPassed, const char* pszFile, int nLine, const char* pszWhat)
{
    ++s_nChecks;
    if (!bPassed)
    {
        ++s_nFailures;
        Print("%s(%d): failed: %s\n", pszFile, nLine, pszWhat);
    }
    return bPassed;
}

extern "C" void __stdcall PluginEntry()
{
    WardenExports exports = {};
    if (!ReachExports(&exports))
    {
        Print("Warden.dll's exports not reached through %s\n", kExportsRoute);
        EndProcess(1);
    }
    const int nFailures = RunChecks(exports);
    Print("%s: %d checks, %d failed\n", kExportsRoute, s_nChecks, nFailures);
    EndProcess(nFailures == 0 ? 0 : 1);
}

void EndWithoutDetach(UINT nExitCode)
{
    TerminateProcess(GetCurrentProcess(), nExitCode);
}
