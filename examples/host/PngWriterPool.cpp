// The PNG writers.
#include "PngWriterPool.h"

#include "ImageFile.h"

#include <algorithm>
#include <chrono>

namespace
{
// Passes rendered frames through one bounded queue to a fixed set of threads that write them as
// PNG files. Write blocks while the queue is full; WriteJobs takes the oldest job, writes it
// outside the lock and books the result through Done. One mutex guards the queue, counters and
// failures, and one condition variable announces changes to them, so a waiter tests its own
// condition again after waking. Destruction joins the threads once the queue is empty.
double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

PngWriterPool::PngWriterPool(int nClips, FrameLog& log)
    : m_log(log), m_nWriting(0), m_bEnding(false), m_failures(nClips), m_nWritten(0),
      m_lastProgress(std::chrono::steady_clock::now())
{
    // Started in the body, when every member the threads use has been constructed.
    for (int i = 0; i < kThreads; ++i)
        m_threads.emplace_back([this] { WriteJobs(); });
}

PngWriterPool::~PngWriterPool()
{
    {
        // Set under the lock, so that a thread between its test and its wait cannot miss the
        // change.
        std::lock_guard<std::mutex> guard(m_lock);
        m_bEnding = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void PngWriterPool::Write(FrameRecord record, RgbaImage image, std::chrono::steady_clock::time_point frameStart)
{
    const auto waitStart = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return static_cast<int>(m_jobs.size()) < kQueuedFrames; });
    record.times.fWriterWaitMilliseconds = MillisecondsSince(waitStart);
    // Taken after the wait, so the frame's time includes it.
    record.times.fFrameMilliseconds = MillisecondsSince(frameStart);
    m_jobs.push_back({std::move(record), std::move(image)});
    m_changed.notify_all();
}

bool PngWriterPool::Finish(std::chrono::milliseconds idleLimit, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;)
    {
        if (m_jobs.empty() && m_nWriting == 0)
            return true;
        // The idle limit counts from the last job begun or finished, so steady progress extends
        // it, but never past the deadline.
        const auto giveUp = std::min(deadline, m_lastProgress + idleLimit);
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        m_changed.wait_until(guard, giveUp);
    }
}

void PngWriterPool::Abandon()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Drops only jobs still queued; one already taken by a thread is written to its end.
    m_jobs.clear();
    m_changed.notify_all();
}

std::string PngWriterPool::Failure(int nClip) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failures[nClip];
}

int PngWriterPool::FilesWritten() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nWritten;
}

// Ends once the pool is ending and the queue is empty, so that nothing handed over is dropped.
void PngWriterPool::WriteJobs()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;)
    {
        m_changed.wait(guard, [this] { return m_bEnding || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Counted under the same lock as the pop, or Finish could see an empty queue with a file
        // still unwritten.
        ++m_nWriting;
        m_lastProgress = std::chrono::steady_clock::now();
        m_changed.notify_all();
        guard.unlock();
        const auto start = std::chrono::steady_clock::now();
        const bool bWritten = WritePngFile(job.record.sFile, job.image);
        job.record.times.fWriteMilliseconds = MillisecondsSince(start);
        // Logged before Done, so the record is in the log by the time Finish can return true.
        if (bWritten)
            m_log.Add(job.record);
        guard.lock();
        Done(job, bWritten);
    }
}

void PngWriterPool::Done(const Job& job, bool bWritten)
{
    --m_nWriting;
    m_lastProgress = std::chrono::steady_clock::now();
    const int nClip = job.record.nClip;
    // Only a clip's first failure is kept.
    if (bWritten)
        ++m_nWritten;
    else if (m_failures[nClip].empty())
        m_failures[nClip] = "cannot write " + job.record.sFile;
    m_changed.notify_all();
}
