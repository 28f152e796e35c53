// Writes the frames' PNG files on a few threads of its own, so that encoding does not hold up the
// clips: a clip hands a frame over and renders the next. The queue is bounded, so that a clip that
// renders faster than the files are written waits instead of piling up frames in memory. A frame whose
// file is written goes into the frame log, with the writer's time on it.
#pragma once

#include "FrameLog.h"
#include "RgbaImage.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PngWriterPool
{
public:
    static const int kThreads = 3;
    // Frames waiting for a writer, at most.
    static const int kQueuedFrames = 2 * kThreads;

    PngWriterPool(int nClips, FrameLog& log);
    // Writes every frame handed over, then ends the threads.
    ~PngWriterPool();
    PngWriterPool(const PngWriterPool&) = delete;
    PngWriterPool& operator=(const PngWriterPool&) = delete;

    // Hands the frame over to be written to record.sFile once the queue has room; the record's wait for
    // the room, and its frame time counted from frameStart, are set at the hand-over.
    void Write(FrameRecord record, RgbaImage image, std::chrono::steady_clock::time_point frameStart);

    // Returns true once every frame handed over is written; false at the deadline, or once no write has
    // begun or ended for the idle limit (a writer stuck in a call).
    bool Finish(std::chrono::milliseconds idleLimit,
                std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    // The frames waiting for a writer are dropped, unwritten: those being written are finished.
    void Abandon();

    // "cannot write <path>" for the clip's first file that could not be written; empty while none.
    std::string Failure(int nClip) const;
    // How many files were written.
    int FilesWritten() const;

private:
    struct Job
    {
        FrameRecord record;
        RgbaImage image;
    };

    void WriteJobs();
    void Done(const Job& job, bool bWritten);

    FrameLog& m_log;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    int m_nWriting;
    bool m_bEnding;
    std::vector<std::string> m_failures;
    int m_nWritten;
    std::chrono::steady_clock::time_point m_lastProgress; // a file's write begun or ended
    std::vector<std::thread> m_threads;
};
