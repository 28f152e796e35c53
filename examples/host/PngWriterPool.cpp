// The PNG writers.
#include "PngWriterPool.h"

#include "ImageFile.h"

#include <chrono>

// Runs a bounded queue between the clips and the writer threads: Write waits for room and adds a
// job, WriteJobs takes jobs and encodes them with the lock released, and Done books the outcome
// under the job's clip. One mutex guards the queue, the count of jobs being written and the
// results. One condition variable serves waiters with different conditions, hence notify_all.
PngWriterPool::PngWriterPool(int nClips)
    : m_nWriting(0), m_bEnding(false), m_failures(nClips), m_milliseconds(nClips, 0.0)
{
    for (int i = 0; i < kThreads; ++i)
        m_threads.emplace_back([this] { WriteJobs(); });
}

PngWriterPool::~PngWriterPool()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock, so that a writer cannot miss the change between testing its
        // condition and going to sleep.
        m_bEnding = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void PngWriterPool::Write(int nClip, const std::string& sPath, RgbaImage image)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return static_cast<int>(m_jobs.size()) < kQueuedFrames; });
    m_jobs.push_back({nClip, sPath, std::move(image)});
    m_changed.notify_all();
}

void PngWriterPool::Finish()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // An empty queue is not enough, since a job leaves it before its file is written.
    m_changed.wait(guard, [this] { return m_jobs.empty() && m_nWriting == 0; });
}

std::string PngWriterPool::Failure(int nClip) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failures[nClip];
}

double PngWriterPool::WriteMilliseconds(int nClip) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_milliseconds[nClip];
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
        // Counted under the same lock as the removal, so Finish cannot see the job in neither
        // place.
        ++m_nWriting;
        m_changed.notify_all();
        guard.unlock();
        const auto start = std::chrono::steady_clock::now();
        const bool bWritten = WritePngFile(job.sPath, job.image);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        guard.lock();
        Done(job, bWritten, took.count());
    }
}

void PngWriterPool::Done(const Job& job, bool bWritten, double fMilliseconds)
{
    --m_nWriting;
    m_milliseconds[job.nClip] += fMilliseconds;
    if (!bWritten && m_failures[job.nClip].empty())
        m_failures[job.nClip] = "cannot write " + job.sPath;
    m_changed.notify_all();
}
