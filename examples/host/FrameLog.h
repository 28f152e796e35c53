// frames.csv, written as the run goes: a row for each frame once it is done (rendered, read back and,
// unless --no-write, written), flushed at once, so that a run that ends early leaves every frame it
// did in it; and the frames' times kept for the summary and the report page.
#pragma once

#include "FrameRecord.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class FrameLog
{
public:
    // parameterNames: "Effect.parameter" for each value of a frame, in order; effectNames: the chain.
    FrameLog(int nClips, const std::vector<std::string>& parameterNames, const std::vector<std::string>& effectNames);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Makes the file with its header; false when it cannot be made.
    bool Open(const std::string& sPath);

    // From any thread, once per frame done.
    void Add(const FrameRecord& frame);

    // Closes the file; false when a row could not be written or the file was never made.
    bool Close();

    // The times of the clip's frames done, in frame order.
    std::vector<FrameTimes> TimesOf(int nClip) const;
    int FramesDone(int nClip) const;

private:
    void WriteHeader();
    void WriteRow(const FrameRecord& frame);

    const std::vector<std::string> m_parameterNames;
    const std::vector<std::string> m_effectNames;
    mutable std::mutex m_lock;
    std::FILE* m_pFile;
    bool m_bFailed;
    std::vector<std::vector<std::pair<int, FrameTimes>>> m_times; // per clip: frame and times, as done
};
