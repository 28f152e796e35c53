// The run's progress over all clips: on a run longer than a few seconds, a line every few seconds with
// the frames done, the frames per second so far and the time left at that pace.
#pragma once

#include <chrono>
#include <mutex>

class ProgressMeter
{
public:
    explicit ProgressMeter(int nFrames);

    // From any clip's thread, once per frame done.
    void FrameDone();

    double SecondsSinceStart() const;

private:
    const int m_nFrames;
    int m_nDone;
    const std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastLine;
    std::mutex m_lock;
};
