// A child process for the tests that need many contexts at once: makes as many contexts as it is told
// on one hidden window, the first sharing its objects with every other as the library's do, and makes
// each current, all at once on threads of their own or in turn on this one. Its exit code is the answer.
#include "support/ManyContexts.h"

#include "HiddenGLWindow.h"

#include <GL/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
const int kMostContexts = 256;

// Every thread keeps its context current until all have tried, so that all are current together.
struct Gate
{
    std::atomic<int> nTried{0};
    std::atomic<int> nRefused{0};

    void MakeCurrentWhileTheOthersAre(HDC hDC, HGLRC hRC, int nThreads)
    {
        const bool bCurrent = wglMakeCurrent(hDC, hRC) != FALSE;
        if (!bCurrent)
            ++nRefused;
        ++nTried;
        while (nTried < nThreads)
            Sleep(0);
        if (bCurrent)
        {
            glFinish();
            wglMakeCurrent(nullptr, nullptr);
        }
    }
};

// False when one could not be made or shared.
bool MakeContexts(const HiddenGLWindow& window, int nCount, std::vector<HGLRC>& contexts)
{
    for (int i = 0; i < nCount; ++i)
    {
        const HGLRC hRC = window.CreateContext();
        if (!hRC)
            return false;
        contexts.push_back(hRC);
        if (i > 0 && !wglShareLists(contexts[0], hRC))
            return false;
    }
    return true;
}

// The number refused, or -1 when the threads could not all be started.
int MakeCurrentOnThreads(HDC hDC, const std::vector<HGLRC>& contexts)
{
    const int nThreads = static_cast<int>(contexts.size());
    Gate gate;
    std::vector<std::thread> threads;
    bool bStarted = true;
    try
    {
        for (HGLRC hRC : contexts)
            threads.emplace_back([&, hRC] { gate.MakeCurrentWhileTheOthersAre(hDC, hRC, nThreads); });
    }
    catch (const std::system_error&)
    {
        // The threads that started wait for those that did not: count those as tried.
        gate.nTried += nThreads - static_cast<int>(threads.size());
        bStarted = false;
    }
    for (std::thread& thread : threads)
        thread.join();
    return bStarted ? gate.nRefused.load() : -1;
}

int MakeCurrentInTurn(HDC hDC, const std::vector<HGLRC>& contexts)
{
    int nRefused = 0;
    for (HGLRC hRC : contexts)
    {
        if (wglMakeCurrent(hDC, hRC))
            glFinish();
        else
            ++nRefused;
    }
    wglMakeCurrent(nullptr, nullptr);
    return nRefused;
}

int Probe(int nContexts, ContextUse use)
{
    HiddenGLWindow window;
    std::vector<HGLRC> contexts;
    int nRefused = -1;
    if (window.Create() && MakeContexts(window, nContexts, contexts))
        nRefused = use == ContextUse::AllCurrentAtOnceOnThreadsOfTheirOwn
                       ? MakeCurrentOnThreads(window.DeviceContext(), contexts)
                       : MakeCurrentInTurn(window.DeviceContext(), contexts);
    for (HGLRC hRC : contexts)
        wglDeleteContext(hRC);
    if (nRefused < 0)
        return kProbeSetUpFailed;
    std::puts(ProbeVerdict(nContexts - nRefused, nContexts).c_str());
    return nRefused == 0 ? kProbeAnswered : kProbeMakeCurrentRefused;
}

bool ParseUse(const char* pszWord, ContextUse& use)
{
    for (ContextUse candidate : {ContextUse::AllCurrentAtOnceOnThreadsOfTheirOwn, ContextUse::CurrentInTurnOnOneThread})
        if (std::strcmp(pszWord, ProbeArgument(candidate)) == 0)
        {
            use = candidate;
            return true;
        }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    const int nContexts = argc == 3 ? std::atoi(argv[1]) : 0;
    ContextUse use = ContextUse::CurrentInTurnOnOneThread;
    if (nContexts < 1 || nContexts > kMostContexts || !ParseUse(argv[2], use))
    {
        std::fprintf(stderr, "usage: many_contexts_probe <contexts, 1 to %d> %s|%s\n", kMostContexts,
                     ProbeArgument(ContextUse::AllCurrentAtOnceOnThreadsOfTheirOwn),
                     ProbeArgument(ContextUse::CurrentInTurnOnOneThread));
        return kProbeSetUpFailed;
    }
    return Probe(nContexts, use);
}
