// Starting and ending the clips' threads.
#include "ClipThreads.h"

// Runs a ClipRunner for each setup on a thread of its own and collects the results without waiting
// for a stuck clip. A thread stores its result before it reports ENDED, so a slot of m_results may
// be read only once HasEnded is true for that clip.
ClipThreads::ClipThreads(const std::vector<ClipSetup>& setups, RunWatch& watch)
    : m_watch(watch), m_results(setups.size())
{
    // Later lookups go by position in setups, so each nClip must equal its setup's position.
    for (const ClipSetup& setup : setups)
    {
        m_kinds.push_back(setup.pContext->Kind());
        m_threads.emplace_back([this, setup] {
            // m_results got its full size beforehand, so each thread writes an element that never
            // moves.
            m_results[setup.nClip] = ClipRunner(setup).Run();
            m_watch.Doing(setup.nClip, RunWatch::ENDED);
        });
    }
}

ClipThreads::~ClipThreads()
{
    for (size_t i = 0; i < m_threads.size(); ++i)
        if (m_watch.HasEnded(static_cast<int>(i)))
            m_threads[i].join();
        else
            m_threads[i].detach();
}

std::vector<ClipResult> ClipThreads::Results() const
{
    std::vector<ClipResult> results;
    for (size_t i = 0; i < m_threads.size(); ++i)
        results.push_back(m_watch.HasEnded(static_cast<int>(i))
                              ? m_results[i]
                              : ClipResult{m_kinds[i], "still " + m_watch.WhatItDoes(static_cast<int>(i)) +
                                                           " when the run ended"});
    return results;
}
