// Writes the frames' PNG files on a few threads of its own, so that encoding does not hold up the
// clips: a clip hands a frame over and renders the next. The queue is bounded, so that a clip that
// renders faster than the files are written waits instead of piling up frames in memory.
#pragma once

#include "RgbaImage.h"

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

    explicit PngWriterPool(int nClips);
    // Writes every frame handed over, then ends the threads.
    ~PngWriterPool();
    PngWriterPool(const PngWriterPool&) = delete;
    PngWriterPool& operator=(const PngWriterPool&) = delete;

    void Write(int nClip, const std::string& sPath, RgbaImage image);

    // Returns once every frame handed over is written.
    void Finish();

    // "cannot write <path>" for the clip's first file that could not be written; empty while none.
    std::string Failure(int nClip) const;
    // The writers' time on the clip's files, in all.
    double WriteMilliseconds(int nClip) const;

private:
    struct Job
    {
        int nClip;
        std::string sPath;
        RgbaImage image;
    };

    void WriteJobs();
    void Done(const Job& job, bool bWritten, double fMilliseconds);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    int m_nWriting;
    bool m_bEnding;
    std::vector<std::string> m_failures;
    std::vector<double> m_milliseconds;
    std::vector<std::thread> m_threads;
};
