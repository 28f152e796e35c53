// The clips' threads. A thread stuck in an effect cannot be stopped safely, so the threads are joined
// only once the watch has seen every clip end; otherwise the process ends with them still running.
#pragma once

#include "ClipRunner.h"
#include "RunWatch.h"

#include <thread>
#include <vector>

class ClipThreads
{
public:
    // Starts a thread for each clip; each tells the watch when it has ended.
    ClipThreads(const std::vector<ClipSetup>& setups, RunWatch& watch);
    // Joins the threads of the clips that have ended and leaves the others to the end of the process.
    ~ClipThreads();
    ClipThreads(const ClipThreads&) = delete;
    ClipThreads& operator=(const ClipThreads&) = delete;

    // Per clip: its result once it has ended, otherwise its context's kind and what it is doing.
    std::vector<ClipResult> Results() const;

private:
    RunWatch& m_watch;
    std::vector<ClipResult> m_results;
    std::vector<std::string> m_kinds;
    std::vector<std::thread> m_threads;
};
