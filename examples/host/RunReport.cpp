// frames.csv and the summary table. An object counts as made when the manager made it anew for the
// request, and as reused when its cache served it: textures by CreateTexture's pbNeedsData under a
// name, programs by the effects' comparison of the handles they get.
#include "RunReport.h"

#include <cstdio>

namespace
{
const char kFrameTableHeader[] =
    "clip,frame,sigma,radius,exposure,contrast,saturation,tint_r,tint_g,tint_b,vignette,"
    "textures_made,textures_reused,programs_made,programs_reused,file\n";

// Nine significant digits give every float back exactly.
void WriteFrameLine(std::FILE* pFile, const FrameRecord& frame)
{
    const BlurParameters& blur = frame.parameters.blur;
    const GradeParameters& grade = frame.parameters.grade;
    const EffectCounts& counts = frame.counts;
    std::fprintf(pFile, "%d,%d,%.9g,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%d,%d,%d,%d,%s\n", frame.nClip,
                 frame.nFrame, blur.fSigma, blur.nRadius, grade.fExposure, grade.fContrast, grade.fSaturation,
                 grade.afTint[0], grade.afTint[1], grade.afTint[2], grade.fVignette, counts.nTexturesMade,
                 counts.nTexturesReused, counts.nProgramsMade, counts.nProgramsReused, frame.sFile.c_str());
}

struct ClipTotals
{
    int nFrames = 0;
    double fRenderMilliseconds = 0.0;
    double fWriteMilliseconds = 0.0;
    EffectCounts counts = {};
    int nMadeAfterFirstFrame = 0;

    static ClipTotals Of(const FrameRecord& frame)
    {
        ClipTotals totals;
        totals.nFrames = 1;
        totals.fRenderMilliseconds = frame.fRenderMilliseconds;
        totals.fWriteMilliseconds = frame.fWriteMilliseconds;
        totals.counts = frame.counts;
        if (frame.nFrame > 0)
            totals.nMadeAfterFirstFrame = frame.counts.nTexturesMade + frame.counts.nProgramsMade;
        return totals;
    }

    void Add(const ClipTotals& other)
    {
        nFrames += other.nFrames;
        fRenderMilliseconds += other.fRenderMilliseconds;
        fWriteMilliseconds += other.fWriteMilliseconds;
        counts.nTexturesMade += other.counts.nTexturesMade;
        counts.nTexturesReused += other.counts.nTexturesReused;
        counts.nProgramsMade += other.counts.nProgramsMade;
        counts.nProgramsReused += other.counts.nProgramsReused;
        nMadeAfterFirstFrame += other.nMadeAfterFirstFrame;
    }
};

ClipTotals TotalsOf(const ClipResult& clip)
{
    ClipTotals totals;
    for (const FrameRecord& frame : clip.frames)
        totals.Add(ClipTotals::Of(frame));
    return totals;
}

void PrintRow(const char* pszClip, const char* pszKind, const ClipTotals& totals)
{
    const double fFrames = totals.nFrames > 0 ? totals.nFrames : 1;
    char szTextures[32];
    char szPrograms[32];
    std::snprintf(szTextures, sizeof(szTextures), "%d / %d", totals.counts.nTexturesMade,
                  totals.counts.nTexturesReused);
    std::snprintf(szPrograms, sizeof(szPrograms), "%d / %d", totals.counts.nProgramsMade,
                  totals.counts.nProgramsReused);
    std::printf("%-6s %-16s %6d %10.2f %10.2f   %-15s %-15s %8d\n", pszClip, pszKind, totals.nFrames,
                totals.fRenderMilliseconds / fFrames, totals.fWriteMilliseconds / fFrames, szTextures, szPrograms,
                totals.nMadeAfterFirstFrame);
}
} // namespace

bool WriteFrameTable(const std::string& sPath, const std::vector<ClipResult>& clips)
{
    std::FILE* pFile = std::fopen(sPath.c_str(), "w");
    if (!pFile)
        return false;
    std::fputs(kFrameTableHeader, pFile);
    for (const ClipResult& clip : clips)
        for (const FrameRecord& frame : clip.frames)
            WriteFrameLine(pFile, frame);
    return std::fclose(pFile) == 0;
}

void PrintSummary(const std::vector<ClipResult>& clips, int nFramesPerClip)
{
    std::printf("\n%-6s %-16s %6s %10s %10s   %-15s %-15s %8s\n", "clip", "context", "frames", "render ms",
                "write ms", "textures", "programs", "made");
    std::printf("%-6s %-16s %6s %10s %10s   %-15s %-15s %8s\n", "", "", "", "per frame", "per frame",
                "made / reused", "made / reused", "after 1st");
    ClipTotals all;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const ClipTotals totals = TotalsOf(clips[i]);
        PrintRow(std::to_string(i).c_str(), clips[i].sContextKind.c_str(), totals);
        all.Add(totals);
    }
    PrintRow("all", "", all);
    std::printf("\n");
    for (size_t i = 0; i < clips.size(); ++i)
        if (!clips[i].sFailure.empty())
            std::printf("clip %d stopped after %d of %d frames: %s\n", static_cast<int>(i),
                        static_cast<int>(clips[i].frames.size()), nFramesPerClip, clips[i].sFailure.c_str());
    if (all.nMadeAfterFirstFrame == 0)
        std::printf("from the second frame on, the cache served every texture and program\n");
    else
        std::printf("%d objects were made after the first frame of their clip\n", all.nMadeAfterFirstFrame);
}
