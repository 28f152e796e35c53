// The run's output folder: clip<K>/frame_<NNN>.png for every frame, source.png, frames.csv and
// report.html. What an earlier run wrote there goes first, and nothing else that the folder holds.
#pragma once

#include <string>

class OutputFolder
{
public:
    explicit OutputFolder(const std::string& sPath);

    // Removes the earlier run's files and makes the clips' folders; false, with a message on stderr,
    // when a folder cannot be made.
    bool Prepare(int nClips) const;

    std::string ClipFolder(int nClip) const;
    // The path of a file directly in the folder.
    std::string File(const char* pszName) const;
    const std::string& Path() const { return m_sPath; }

    static std::string FrameFileName(int nFrame);

private:
    void ClearEarlierRun() const;

    std::string m_sPath;
};
