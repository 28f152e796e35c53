// The run's watch.
#include "RunWatch.h"

#include <windows.h>

#include <atomic>

namespace
{
// How often the watch looks at the clips and for Ctrl-C, at the most.
const std::chrono::milliseconds kLookEvery(50);

// Atomic because Windows calls the console handler on a thread of its own while Wait reads the
// flag. It is never set back, so a Ctrl-C before Wait begins is not lost.
std::atomic<bool> s_bInterrupted(false);

// FALSE passes other events, such as closing the console, on to the next handler. TRUE keeps the
// default handler from ending the process at once, which leaves Wait the time to report the
// interruption.
BOOL WINAPI NoteInterrupt(DWORD dwEvent)
{
    if (dwEvent != CTRL_C_EVENT && dwEvent != CTRL_BREAK_EVENT)
        return FALSE;
    s_bInterrupted = true;
    return TRUE;
}

// Indexed by Activity, so the order must match the enumerators. "in " keeps its blank at the end
// because Describe appends the effect's name.
const char* const kActivities[] = {
    "opening its context",
    "beginning a frame on its context",
    "taking the source texture",
    "in ",
    "reading the result back",
    "ending a frame on its context",
    "waiting for the PNG writers",
    "waiting for the other clips' first frames",
    "closing its context",
    "ended",
};
} // namespace

// Every clip's clock starts here, so one that never completes a first frame also counts as stalled
// once the stall time is over. -1 stands for no stalled clip.
RunWatch::RunWatch(int nClips, int nStallSeconds, const std::vector<std::string>& effectNames)
    : m_stallTime(nStallSeconds), m_effectNames(effectNames), m_clips(nClips), m_nStalled(-1)
{
    for (Clip& clip : m_clips)
        clip.lastFrame = std::chrono::steady_clock::now();
}

void RunWatch::CatchInterrupts()
{
    SetConsoleCtrlHandler(&NoteInterrupt, TRUE);
}

bool RunWatch::WasInterrupted()
{
    return s_bInterrupted;
}

// Does not touch lastFrame: changing activity is no progress, only a completed frame is. Just
// ENDED wakes the waiting threads, as both waits depend on it.
void RunWatch::Doing(int nClip, Activity activity, int nFrame, int nEffect)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Clip& clip = m_clips[nClip];
    clip.activity = activity;
    clip.nFrame = nFrame;
    clip.nEffect = nEffect;
    if (activity == ENDED)
        m_changed.notify_all();
}

void RunWatch::FrameDone(int nClip)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_clips[nClip].lastFrame = std::chrono::steady_clock::now();
}

// An empty reason means go on, so StopAndWait needs a reason that is not empty to stop the clips.
bool RunWatch::ShouldStop(std::string& sReason) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    sReason = m_sStopReason;
    return !sReason.empty();
}

// The order of the checks decides: if the last clip ends just as Ctrl-C comes, the run counts as
// ended.
RunWatch::Outcome RunWatch::Wait()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;)
    {
        bool bAllEnded = true;
        for (const Clip& clip : m_clips)
            bAllEnded = bAllEnded && clip.activity == ENDED;
        if (bAllEnded)
            return ALL_ENDED;
        if (s_bInterrupted)
            return INTERRUPTED;
        m_nStalled = FindStalled(std::chrono::steady_clock::now());
        if (m_nStalled >= 0)
            return STALLED;
        // Releases the lock meanwhile, so that the clips can report. The timeout is needed because
        // the interrupt handler sets its flag without notifying.
        m_changed.wait_for(guard, kLookEvery);
    }
}

// A clip waiting for the others' first frames waits for one that is stuck elsewhere, which is the
// one reported.
int RunWatch::FindStalled(std::chrono::steady_clock::time_point now) const
{
    for (size_t i = 0; i < m_clips.size(); ++i)
    {
        const Clip& clip = m_clips[i];
        if (clip.activity != ENDED && clip.activity != WAITING_FOR_CLIPS && now - clip.lastFrame >= m_stallTime)
            return static_cast<int>(i);
    }
    return -1;
}

// The clip found stalled is left out, as waiting for it would use up the whole deadline. False
// means another clip was still running then.
bool RunWatch::StopAndWait(const std::string& sReason, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_sStopReason = sReason;
    return m_changed.wait_until(guard, deadline, [this] {
        for (size_t i = 0; i < m_clips.size(); ++i)
            if (m_clips[i].activity != ENDED && static_cast<int>(i) != m_nStalled)
                return false;
        return true;
    });
}

bool RunWatch::HasEnded(int nClip) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_clips[nClip].activity == ENDED;
}

int RunWatch::StalledClip() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nStalled;
}

// Takes no lock itself; the callers hold m_lock, which must not be locked twice by one thread. In
// frame 3 of an effect named Blur it gives "in Blur's RenderEffect (frame 3)".
std::string RunWatch::Describe(const Clip& clip) const
{
    std::string sWhat = kActivities[clip.activity];
    if (clip.activity == IN_EFFECT)
        sWhat += (clip.nEffect >= 0 && clip.nEffect < static_cast<int>(m_effectNames.size())
                      ? m_effectNames[clip.nEffect]
                      : std::string("an effect")) +
                 "'s RenderEffect";
    if (clip.nFrame >= 0 && clip.activity != WAITING_FOR_CLIPS)
        sWhat += " (frame " + std::to_string(clip.nFrame) + ")";
    return sWhat;
}

std::string RunWatch::WhatItDoes(int nClip) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Describe(m_clips[nClip]);
}

std::string RunWatch::StallReport() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nStalled < 0)
        return "";
    return "clip " + std::to_string(m_nStalled) + " has done no frame for " + std::to_string(m_stallTime.count()) +
           " s: it is " + Describe(m_clips[m_nStalled]);
}
