// The frame table.
#include "FrameLog.h"

#include <algorithm>

namespace
{
// The times' columns, in order; each effect's follow as "<effect>.call_ms", then "<effect>.gpu_ms".
const char* const kTimeColumns[] = {"frame_ms", "render_ms", "readback_ms", "writer_wait_ms", "write_ms"};

// A time in milliseconds, or an empty field for one not taken.
void WriteTime(std::FILE* pFile, double fMilliseconds)
{
    // Both branches write the comma, so a time not taken still fills its column and the later ones
    // stay under their headings.
    if (fMilliseconds >= 0.0)
        std::fprintf(pFile, ",%.4f", fMilliseconds);
    else
        std::fputc(',', pFile);
}
} // namespace

FrameLog::FrameLog(int nClips, const std::vector<std::string>& parameterNames,
                   const std::vector<std::string>& effectNames)
    : m_parameterNames(parameterNames), m_effectNames(effectNames), m_pFile(nullptr), m_bFailed(false), m_times(nClips)
{
}

FrameLog::~FrameLog()
{
    Close();
}

bool FrameLog::Open(const std::string& sPath)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pFile = std::fopen(sPath.c_str(), "w");
    // Kept beyond this call, so that Close returns false too when the file could not be made.
    m_bFailed = !m_pFile;
    if (m_pFile)
        WriteHeader();
    return m_pFile && !m_bFailed;
}

// Called with m_lock held and m_pFile open. The columns must come in the order in which WriteRow
// writes its fields.
void FrameLog::WriteHeader()
{
    std::fputs("clip,frame", m_pFile);
    for (const std::string& sName : m_parameterNames)
        std::fprintf(m_pFile, ",%s", sName.c_str());
    for (const char* pszColumn : kTimeColumns)
        std::fprintf(m_pFile, ",%s", pszColumn);
    // The suffix is the outer loop: effects A and B give A.call_ms, B.call_ms, A.gpu_ms, B.gpu_ms.
    for (const char* pszSuffix : {"call_ms", "gpu_ms"})
        for (const std::string& sEffect : m_effectNames)
            std::fprintf(m_pFile, ",%s.%s", sEffect.c_str(), pszSuffix);
    std::fputs(",file\n", m_pFile);
    m_bFailed = std::fflush(m_pFile) != 0;
}

void FrameLog::Add(const FrameRecord& frame)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The times are kept even when no file is open. nClip is used as an index unchecked, so it
    // must be from 0 to the constructor's nClips - 1.
    m_times[frame.nClip].emplace_back(frame.nFrame, frame.times);
    if (m_pFile)
        WriteRow(frame);
}

// Nine significant digits give every float back exactly.
void FrameLog::WriteRow(const FrameRecord& frame)
{
    std::fprintf(m_pFile, "%d,%d", frame.nClip, frame.nFrame);
    // Nothing is padded here: the values must match m_parameterNames in number and order, or the
    // fields after them shift.
    for (const std::vector<float>& values : frame.values)
        for (float fValue : values)
            std::fprintf(m_pFile, ",%.9g", fValue);
    const FrameTimes& times = frame.times;
    for (double fMilliseconds : {times.fFrameMilliseconds, times.fRenderMilliseconds, times.fReadBackMilliseconds,
                                 times.fWriterWaitMilliseconds, times.fWriteMilliseconds})
        WriteTime(m_pFile, fMilliseconds);
    // The effect names set the number of fields, not the record: with two effects and no GPU
    // times, -1.0 is passed twice and two empty fields are written.
    for (const std::vector<double>* pEffectTimes : {&times.effectCallMilliseconds, &times.effectGpuMilliseconds})
        for (size_t i = 0; i < m_effectNames.size(); ++i)
            WriteTime(m_pFile, i < pEffectTimes->size() ? (*pEffectTimes)[i] : -1.0);
    std::fprintf(m_pFile, ",%s\n", frame.sFile.c_str());
    if (std::fflush(m_pFile) != 0)
        m_bFailed = true;
}

bool FrameLog::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // fclose can still fail on its last write. A second call, such as the destructor's after an
    // explicit Close, finds a null pointer and returns the same result.
    if (m_pFile && std::fclose(m_pFile) != 0)
        m_bFailed = true;
    m_pFile = nullptr;
    return !m_bFailed;
}

std::vector<FrameTimes> FrameLog::TimesOf(int nClip) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Sorts a copy, since m_times holds the frames in the order they were added, which need not be
    // frame order.
    std::vector<std::pair<int, FrameTimes>> frames = m_times[nClip];
    std::sort(frames.begin(), frames.end(),
              [](const std::pair<int, FrameTimes>& a, const std::pair<int, FrameTimes>& b) { return a.first < b.first; });
    std::vector<FrameTimes> times;
    for (const auto& frame : frames)
        times.push_back(frame.second);
    return times;
}

int FrameLog::FramesDone(int nClip) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_times[nClip].size());
}
