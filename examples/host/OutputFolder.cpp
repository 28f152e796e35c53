// The output folder's layout and its clean-up.
#include "OutputFolder.h"

#include "HostText.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
// prefix, one or more digits, suffix: clip<K> and frame_<NNN>.png.
bool IsNumbered(const std::string& sName, const std::string& sPrefix, const std::string& sSuffix)
{
    // The size test comes first: it demands at least one character between prefix and suffix, so
    // plain "clip" fails, and it keeps the start of the second compare from wrapping below zero.
    if (sName.size() <= sPrefix.size() + sSuffix.size() || sName.compare(0, sPrefix.size(), sPrefix) != 0 ||
        sName.compare(sName.size() - sSuffix.size(), sSuffix.size(), sSuffix) != 0)
        return false;
    const std::string sNumber = sName.substr(sPrefix.size(), sName.size() - sPrefix.size() - sSuffix.size());
    return sNumber.find_first_not_of("0123456789") == std::string::npos;
}

std::string NameOf(const std::filesystem::path& path)
{
    return path.filename().string();
}
} // namespace

OutputFolder::OutputFolder(const std::string& sPath) : m_sPath(sPath)
{
}

bool OutputFolder::Prepare(int nClips) const
{
    // Clearing has to come before making the folders, as it removes empty clip folders and would
    // take the new ones with it.
    ClearEarlierRun();
    for (int nClip = 0; nClip < nClips; ++nClip)
    {
        std::error_code error;
        // A folder that already exists is no error here, and missing parents, the output folder
        // included, are made too.
        std::filesystem::create_directories(ClipFolder(nClip), error);
        if (error)
        {
            std::fprintf(stderr, "cannot make %s: %s\n", ClipFolder(nClip).c_str(), error.message().c_str());
            return false;
        }
    }
    return true;
}

void OutputFolder::ClearEarlierRun() const
{
    // When the output folder does not exist yet, the iterator made with an error code is the end
    // iterator and the loop is skipped.
    std::error_code error;
    for (const auto& clip : std::filesystem::directory_iterator(m_sPath, error))
    {
        if (!clip.is_directory() || !IsNumbered(NameOf(clip.path()), "clip", ""))
            continue;
        for (const auto& file : std::filesystem::directory_iterator(clip.path(), error))
            if (IsNumbered(NameOf(file.path()), "frame_", ".png"))
                std::filesystem::remove(file.path(), error);
        // A clip folder that still holds some other file stays.
        if (std::filesystem::is_empty(clip.path(), error))
            std::filesystem::remove(clip.path(), error);
    }
    for (const char* pszName : {"source.png", "frames.csv", "report.html"})
        std::filesystem::remove(File(pszName), error);
}

std::string OutputFolder::ClipFolder(int nClip) const
{
    return JoinPath(m_sPath, "clip" + std::to_string(nClip));
}

std::string OutputFolder::File(const char* pszName) const
{
    return JoinPath(m_sPath, pszName);
}

std::string OutputFolder::FrameFileName(int nFrame)
{
    char szName[32];
    // Three digits are a minimum: 7 gives frame_007.png and 1234 gives frame_1234.png, which
    // IsNumbered matches as well.
    std::snprintf(szName, sizeof(szName), "frame_%03d.png", nFrame);
    return szName;
}
