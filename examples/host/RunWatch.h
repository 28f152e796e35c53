// How a run of clips ends, watched from the host's main thread: every clip ends; Ctrl-C asks them to
// stop at their next frame; or a clip does no frame for the stall time, and is reported with what it
// is doing. The clips tell the watch what they are doing; the console's control handler, which the
// system runs on a thread of its own (under Wine, for a SIGINT to the process), tells it of Ctrl-C.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class RunWatch
{
public:
    enum Activity
    {
        OPENING,            // the clip's context
        BEGINNING_FRAME,    // the frame's context made current (or borrowed)
        TAKING_SOURCE,      // the source texture
        IN_EFFECT,          // an effect's RenderEffect
        READING_BACK,       // DumpTexture
        ENDING_FRAME,       // the frame's context let go of (or given back)
        WAITING_FOR_WRITERS,
        WAITING_FOR_CLIPS,  // after the first frame, for the other clips' first frames
        CLOSING,            // the clip's context
        ENDED
    };

    enum Outcome
    {
        ALL_ENDED,
        INTERRUPTED,
        STALLED
    };

    RunWatch(int nClips, int nStallSeconds, const std::vector<std::string>& effectNames);

    // From a clip's thread: what it does now, on which frame (and in which effect of the chain).
    void Doing(int nClip, Activity activity, int nFrame = -1, int nEffect = -1);
    // A frame of the clip is done: the stall time counts again from now.
    void FrameDone(int nClip);
    // Whether the clip is to stop before its next frame, and why.
    bool ShouldStop(std::string& sReason) const;

    // From the main thread: returns once every clip has ended, at Ctrl-C or at a stall.
    Outcome Wait();
    // Asks the clips to stop at their next frame and waits until the deadline for them to end (all but
    // a stalled one); true when they have.
    bool StopAndWait(const std::string& sReason, std::chrono::steady_clock::time_point deadline);

    bool HasEnded(int nClip) const;
    // The clip found stalled, -1 before a stall.
    int StalledClip() const;
    // "clip 1 has done no frame for 60 s: it is in Troublemaker's RenderEffect (frame 4)"; after STALLED.
    std::string StallReport() const;
    // "in Troublemaker's RenderEffect (frame 4)"
    std::string WhatItDoes(int nClip) const;

    // For the host's whole life: Ctrl-C or Ctrl-Break are noted instead of ending the process.
    static void CatchInterrupts();
    static bool WasInterrupted();

private:
    struct Clip
    {
        Activity activity = OPENING;
        int nFrame = -1;
        int nEffect = -1;
        std::chrono::steady_clock::time_point lastFrame;
    };

    std::string Describe(const Clip& clip) const;
    int FindStalled(std::chrono::steady_clock::time_point now) const;

    const std::chrono::seconds m_stallTime;
    const std::vector<std::string> m_effectNames;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Clip> m_clips;
    std::string m_sStopReason;
    int m_nStalled;
};
