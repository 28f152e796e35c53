// Whether the driver keeps as many contexts as a test needs, asked of a child process: in a 32-bit
// process under Wine, Mesa's softpipe reserves some 300 MB of address space per context and has no
// room for a fifth, and the X error that Wine's GLX then raises ends the process that hits it.
#pragma once

#include <string>

// How the probe uses its contexts, all made on one window and sharing their objects.
enum class ContextUse
{
    AllCurrentAtOnceOnThreadsOfTheirOwn,
    CurrentInTurnOnOneThread, // all of them alive throughout
};

// The probe's exit codes for the answers it gives. A process that the X error ends exits with 0 under
// Wine, so only the verdict line tells that every context was current.
const int kProbeAnswered = 0;
const int kProbeSetUpFailed = 20;
const int kProbeMakeCurrentRefused = 21;

// The line the probe writes once it made every context current that it could.
inline std::string ProbeVerdict(int nCurrent, int nContexts)
{
    return std::to_string(nCurrent) + " of " + std::to_string(nContexts) + " contexts current";
}

// The probe's command-line word for each use.
inline const char* ProbeArgument(ContextUse use)
{
    return use == ContextUse::AllCurrentAtOnceOnThreadsOfTheirOwn ? "threads" : "turns";
}

// The answer of the probe (many_contexts_probe.exe, beside the running executable).
class ManyContextsProbe
{
public:
    ManyContextsProbe(int nContexts, ContextUse use);

    // False when the probe could not start, could not make its window, contexts or threads, or hung:
    // it then said nothing about the driver.
    bool Answered() const;
    bool AllCurrent() const;
    // What was asked and what the probe did and wrote, for a skip or a failure message.
    std::string Report() const;

private:
    int m_nContexts;
    ContextUse m_use;
    int m_nExitCode;
    std::string m_output;
};

// True when the driver can use nContexts contexts so. Otherwise the running test is skipped with the
// probe's report, or failed where the probe could not answer, and the caller returns.
bool DriverKeepsOrTestSkips(int nContexts, ContextUse use);
