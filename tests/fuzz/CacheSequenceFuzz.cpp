// Fuzz entry for sequences of the cache's operations on the simulated driver: each input is a walk of
// the reliability group's CacheWalk with its choices read from the input's bytes, over a fresh driver
// and a fresh manager, some steps with a driver failure lying in wait. The cache's invariants must
// hold after every step, and after the last release nothing of the manager's may be alive on the
// driver: when its contexts share with a context of the fuzzer's own, that share group outlives the
// manager, so that a GL name it leaked is still counted. An input may instead run its walk on two to
// four threads at once, each on a context of its own with a witness in its share group and with the
// bytes of its part of the input; the driver's failures are process-wide, so none lie in wait there.
// Each thread's steps are the input's, their interleaving is the machine's: such an input finds a race
// most runs, not every run. The library needs Win32 and WGL, so the entry is cross-built and run under
// Wine by the standalone driver; any broken check prints what and at which step, and aborts, so that
// the input is kept.
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "IGlobalLogger.h"
#include "WardenExports.h"
#include "platform/ModuleInstance.h"
#include "reliability/ByteChoices.h"
#include "reliability/CacheWalk.h"
#include "reliability/ReliabilityShared.h"
#include "support/GLTestWindow.h"
#include "support/LogCapture.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
[[noreturn]] void Broken(const std::string& where, const std::string& failure)
{
    std::fprintf(stderr, "broken %s: %s\n", where.c_str(), failure.c_str());
    std::fflush(stderr);
    std::abort();
}

void Check(bool bHolds, const std::string& where, const std::string& failure)
{
    if (!bHolds)
        Broken(where, failure);
}

const SimGLControl& Driver()
{
    static const SimGLControl sim;
    Check(sim.IsLoaded(), "at the start", "the opengl32.dll next to the fuzzer is not the simulated driver");
    return sim;
}

void CheckInvariants(const std::string& where, ResourceWarden& warden)
{
    const std::string failure = warden.CheckCacheInvariants();
    Check(failure.empty(), where, "cache invariant broken: " + failure);
}

// One step in eight meets a failure of the driver, on one to three calls: storage refused,
// GL_OUT_OF_MEMORY pending, or wglMakeCurrent refused (the walk's own switch to its context among the
// calls that may meet it). Returns what lies in wait, "" for nothing.
std::string InjectFault(ChoiceSource& choices, const SimGLControl& sim)
{
    if (choices.Below(8) != 0)
        return "";
    const int nCount = 1 + choices.Below(3);
    switch (choices.Below(3))
    {
    case 0:
        sim.FailAllocations(nCount);
        return std::to_string(nCount) + " allocations failing";
    case 1:
        for (int i = 0; i < nCount; ++i)
            sim.QueueError(GL_OUT_OF_MEMORY);
        return std::to_string(nCount) + " GL_OUT_OF_MEMORY pending";
    default:
        sim.FailMakeCurrent(nCount, ERROR_BUSY);
        return std::to_string(nCount) + " wglMakeCurrent failing";
    }
}

// Whatever of the failure the step did not meet goes, so that the next step sees a healthy driver.
void ClearFaults(const SimGLControl& sim, IGLContext* pContext)
{
    sim.FailAllocations(0);
    sim.FailMakeCurrent(0, ERROR_SUCCESS);
    pContext->MakeCurrent();
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

// The checks after each step: the walk's own expectations, the cache's invariants, and while logging
// no scope left open.
void CheckStep(const std::string& where, const CacheWalk& walk, ResourceWarden& warden, bool bLogging)
{
    Check(walk.Failure().empty(), where, walk.Failure());
    CheckInvariants(where, warden);
    Check(!bLogging || !GetGlobalLogger()->LeaveScope(), where, "a scope was left open");
}

// A context of the plug-in's own, for the manager's to share with.
GLContext PluginContext(GLTestWindow& window)
{
    Check(window.Create(), "making the plug-in's window", "error " + std::to_string(GetLastError()));
    const HGLRC hRC = window.MakeCurrentContext();
    Check(hRC != nullptr, "making the plug-in's context", "error " + std::to_string(GetLastError()));
    return GLContext(hRC, window.DeviceContext());
}

// The walk's contexts, made by the manager and current on this thread.
void AddContexts(CacheWalk& walk, ResourceWarden& warden, const GLContext& shareWith, int nContexts)
{
    for (int i = 0; i < nContexts; ++i)
    {
        IGLContext* pContext = warden.GetSharedContext(shareWith);
        Check(pContext && pContext->MakeCurrent(), "making the contexts", "GetSharedContext failed");
        walk.AddContext(pContext);
    }
}

// Gives everything back and lets go of the walk's contexts.
void GiveBackAll(CacheWalk& walk, const std::string& who)
{
    walk.GiveBackAll();
    Check(walk.Failure().empty(), who + "giving everything back", walk.Failure());
    walk.ReleaseContexts();
    wglMakeCurrent(nullptr, nullptr);
}

// Drops the last reference (after a Free when the input asks for one) and counts what is alive on the
// driver: nothing may be but the plug-in's contexts.
void LetGo(ResourceWarden& warden, bool bFree, const SimGLControl& sim, int nPluginContexts)
{
    if (bFree)
        warden.Free();
    CheckInvariants("after giving everything back", warden);
    const std::string outlived = WhatOutlivedTheManager(warden.Release(), sim, nPluginContexts);
    Check(outlived.empty(), "at the last release", outlived);
}

// The walk on this thread over one to three contexts, with the driver's failures lying in wait.
void WalkOnOneThread(ByteChoices& choices, ResourceWarden& warden, const GLContext& shareWith, bool bLogging,
                     const SimGLControl& sim)
{
    CacheWalk walk(warden, choices);
    AddContexts(walk, warden, shareWith, 1 + choices.Below(3));
    for (int nStep = 0; !choices.RanDry(); ++nStep)
    {
        const std::string fault = InjectFault(choices, sim);
        const std::string what = walk.Step(!fault.empty());
        if (!fault.empty())
            ClearFaults(sim, walk.Context(0));
        CheckStep("at step " + std::to_string(nStep) + " (" + what + (fault.empty() ? "" : ", " + fault) + ")", walk,
                  warden, bLogging);
    }
    GiveBackAll(walk, "");
}

// One thread's walk on a context of its own, which shares its names with a witness context made on the
// plug-in's window.
void WalkOnAThreadOfItsOwn(int nThread, ByteChoices choices, ResourceWarden& warden, HDC hWitnessDC, bool bLogging)
{
    const std::string who = "thread " + std::to_string(nThread) + " ";
    IGLContext* pContext = warden.GetSharedContext(GLContext());
    Check(pContext && pContext->MakeCurrent(), who + "making its context", "GetSharedContext failed");
    const HGLRC hWitness = wglCreateContext(hWitnessDC);
    Check(hWitness && wglShareLists(pContext->GetContext()->GetRC(), hWitness), who + "making its witness",
          "error " + std::to_string(GetLastError()));
    CacheWalk walk(warden, choices);
    walk.AddContext(pContext);
    for (int nStep = 0; !choices.RanDry(); ++nStep)
    {
        const std::string what = walk.Step();
        CheckStep(who + "at step " + std::to_string(nStep) + " (" + what + ")", walk, warden, bLogging);
    }
    GiveBackAll(walk, who);
}

// The rest of the input in as many parts as threads, each read by its own thread; returns the number
// of witness contexts made.
int WalkOnThreads(ByteChoices& choices, const uint8_t* pData, size_t nSize, ResourceWarden& warden,
                  GLTestWindow& window, bool bLogging)
{
    const int nThreads = 2 + choices.Below(3);
    Check(window.Create(), "making the plug-in's window", "error " + std::to_string(GetLastError()));
    const size_t nFirst = choices.Used(), nPart = (nSize - nFirst) / nThreads;
    std::vector<std::thread> threads;
    for (int i = 0; i < nThreads; ++i)
    {
        const size_t nLength = i + 1 < nThreads ? nPart : nSize - nFirst - nPart * i;
        threads.emplace_back(WalkOnAThreadOfItsOwn, i, ByteChoices(pData + nFirst + nPart * i, nLength),
                             std::ref(warden), window.DeviceContext(), bLogging);
    }
    for (std::thread& thread : threads)
        thread.join();
    return nThreads;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const SimGLControl& sim = Driver();
    sim.Reset();
    // No DllMain runs here; the window class is registered with this module.
    g_hInstance = GetModuleHandleA(nullptr);
    ByteChoices choices(pData, nSize);
    const int nFlags = choices.Below(16);
    const bool bLogging = nFlags & 1, bFree = nFlags & 2, bShared = nFlags & 4, bThreads = nFlags & 8;
    std::unique_ptr<LogCapture> pLog;
    if (bLogging)
        pLog = std::make_unique<LogCapture>();

    // Both windows must outlive the manager.
    GLTestWindow pluginWindow;
    const GLContext shareWith = bShared && !bThreads ? PluginContext(pluginWindow) : GLContext();
    InvisibleWindow window;
    std::unique_ptr<ResourceWarden> pWarden = std::make_unique<ResourceWarden>(window);
    pWarden->AddRef();
    int nPluginContexts = shareWith.GetRC() ? 1 : 0;
    if (bThreads)
        nPluginContexts = WalkOnThreads(choices, pData, nSize, *pWarden, pluginWindow, bLogging);
    else
        WalkOnOneThread(choices, *pWarden, shareWith, bLogging, sim);
    LetGo(*pWarden, bFree, sim, nPluginContexts);
    return 0;
}
