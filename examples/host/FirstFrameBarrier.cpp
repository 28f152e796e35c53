// The barrier after the clips' first frames.
#include "FirstFrameBarrier.h"

// Counts the clips down under one lock; the last to arrive reads the statistics before waking the
// others.
FirstFrameBarrier::FirstFrameBarrier(int nClips, const WardenConnection& warden)
    : m_warden(warden), m_nWaiting(nClips), m_bReleased(false), m_statistics(warden.Statistics())
{
}

void FirstFrameBarrier::Arrive()
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (--m_nWaiting == 0)
    {
        m_statistics = m_warden.Statistics();
        m_allArrived.notify_all();
        return;
    }
    // The predicate absorbs spurious wakeups and lets a clip that arrives after Release pass at
    // once.
    m_allArrived.wait(guard, [this] { return m_nWaiting == 0 || m_bReleased; });
}

void FirstFrameBarrier::Release()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bReleased = true;
    m_allArrived.notify_all();
}
