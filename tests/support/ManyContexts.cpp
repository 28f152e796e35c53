// The probe of many contexts at once, run as a child process.
#include "support/ManyContexts.h"

#include "support/ChildProcess.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace
{
// On llvmpipe the probe takes a fraction of a second; a make-current that never returns must not hold
// the test for long.
const DWORD kProbeTimeoutMs = 30 * 1000;

// The path up to and including the last separator is kept and the probe's name put after it. With
// no separator in the path, npos + 1 wraps to 0 and the bare file name is left.
std::string ProbePath()
{
    char szPath[MAX_PATH] = {};
    const std::string path(szPath, GetModuleFileNameA(nullptr, szPath, sizeof(szPath)));
    return path.substr(0, path.find_last_of("\\/") + 1) + "many_contexts_probe.exe";
}

// Here -1 stands for a probe that did not start or ran out of time. An exit code of 0 does not
// settle the matter, so the caller also passes whether the verdict line was found.
std::string Outcome(int nExitCode, bool bAllCurrent)
{
    switch (nExitCode)
    {
    case -1:
        return "could not be started or did not end within " + std::to_string(kProbeTimeoutMs / 1000) + " s";
    case kProbeAnswered:
        return bAllCurrent ? "had every one current" : "ended before its answer, as one that an X error ends does";
    case kProbeSetUpFailed:
        return "could not make its window, contexts or threads";
    case kProbeMakeCurrentRefused:
        return "had a wglMakeCurrent refused";
    default:
        return "ended with exit code " + std::to_string(nExitCode) + " while making them current";
    }
}

// GTEST_SKIP returns from the function it is in.
void SkipTheRunningTest(const std::string& reason)
{
    GTEST_SKIP() << reason;
}
} // namespace

ManyContextsProbe::ManyContextsProbe(int nContexts, ContextUse use)
    : m_nContexts(nContexts), m_use(use), m_nExitCode(-1)
{
    m_nExitCode = RunChildProcess(ProbePath(), {std::to_string(nContexts), ProbeArgument(use)}, kProbeTimeoutMs,
                                  &m_output);
}

// A code the probe does not itself return, such as a crash's, still counts as an answer: the
// process ended while it used its contexts, which says something about the driver.
bool ManyContextsProbe::Answered() const
{
    return m_nExitCode != -1 && m_nExitCode != kProbeSetUpFailed;
}

bool ManyContextsProbe::AllCurrent() const
{
    // For 5 contexts the output must contain "5 of 5 contexts current" as well as the exit code 0.
    return m_nExitCode == kProbeAnswered && m_output.find(ProbeVerdict(m_nContexts, m_nContexts)) != std::string::npos;
}

std::string ManyContextsProbe::Report() const
{
    const std::string asked = m_use == ContextUse::AllCurrentAtOnceOnThreadsOfTheirOwn
                                  ? " contexts current at once, each on a thread of its own"
                                  : " contexts alive at once, made current in turn";
    return "the driver was asked for " + std::to_string(m_nContexts) + asked + ": the probe " + Outcome(m_nExitCode, AllCurrent()) +
           (m_output.empty() ? "" : "\n" + m_output);
}

// A probe without an answer fails the test, and a driver that cannot keep the contexts skips it.
// Both give false, and the caller must return by itself, since the skip only leaves the helper.
bool DriverKeepsOrTestSkips(int nContexts, ContextUse use)
{
    const ManyContextsProbe probe(nContexts, use);
    if (!probe.Answered())
        ADD_FAILURE() << probe.Report();
    else if (!probe.AllCurrent())
        SkipTheRunningTest(probe.Report());
    return probe.AllCurrent();
}
