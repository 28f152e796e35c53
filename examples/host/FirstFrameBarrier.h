// Holds every clip after its first frame until all clips have done theirs (or stopped), and reads the
// manager's statistics at that moment, so that what the cache makes afterwards stands apart from what
// the first frames had to make.
#pragma once

#include "WardenConnection.h"

#include <condition_variable>
#include <mutex>

class FirstFrameBarrier
{
public:
    FirstFrameBarrier(int nClips, const WardenConnection& warden);

    // Once from each clip; returns when every clip has arrived, or once the barrier is released.
    void Arrive();

    // When the run is to end early: no clip waits here any longer, now or later.
    void Release();

    // The figures read when the last clip arrived.
    const ResourceWardenStatistics& Statistics() const { return m_statistics; }

private:
    const WardenConnection& m_warden;
    int m_nWaiting;
    bool m_bReleased;
    ResourceWardenStatistics m_statistics;
    std::mutex m_lock;
    std::condition_variable m_allArrived;
};
