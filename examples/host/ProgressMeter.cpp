// The progress line.
#include "ProgressMeter.h"

#include <cstdio>

namespace
{
// Counts finished frames under a lock and, when enough time has passed since the last line, prints
// the pace and the time left, measured on a steady clock.
const double kSecondsBetweenLines = 3.0;

double SecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}
} // namespace

ProgressMeter::ProgressMeter(int nFrames)
    : m_nFrames(nFrames), m_nDone(0), m_start(std::chrono::steady_clock::now()), m_lastLine(m_start)
{
}

void ProgressMeter::FrameDone()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_nDone;
    const auto now = std::chrono::steady_clock::now();
    // m_lastLine begins equal to m_start, so a line comes no sooner than three seconds in and the
    // division below has a nonzero time.
    if (SecondsBetween(m_lastLine, now) < kSecondsBetweenLines || m_nDone == m_nFrames)
        return;
    m_lastLine = now;
    // 60 of 240 frames after 6 s make 10 per second and leave 18 s.
    const double fPerSecond = m_nDone / SecondsBetween(m_start, now);
    std::printf("progress: %d of %d frames, %.1f frames per second, about %.0f s left\n", m_nDone, m_nFrames,
                fPerSecond, (m_nFrames - m_nDone) / fPerSecond);
    std::fflush(stdout);
}

double ProgressMeter::SecondsSinceStart() const
{
    return SecondsBetween(m_start, std::chrono::steady_clock::now());
}
