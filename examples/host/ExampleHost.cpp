// The example video-effect host: it owns a GL context, loads Warden.dll and a chain of effect plug-ins
// (those of its plug-in folder, or the ones named with --effects; GaussianBlur and ColourGrade are
// built against the installed SDK from examples/plugins), and runs the chain over the frames of
// several clips at once, each clip on a thread of its own: most on a context the manager makes for
// them, one on the host's own context lent through the external-context operations. Each frame is read
// back and written as a PNG file; at the end a table shows the time per frame and, from the manager's
// statistics, what its cache made, served again and evicted.
//
// It is compiled against the public headers only, as a plug-in is, and the platform layer's fault
// guard, which keeps an effect's fault inside its clip.
#include "ClipRunner.h"
#include "DynamicLogSwitch.h"
#include "EffectChain.h"
#include "EffectListing.h"
#include "FirstFrameBarrier.h"
#include "FrameLog.h"
#include "HiddenGLWindow.h"
#include "HostClipContext.h"
#include "HostOptions.h"
#include "HostText.h"
#include "ImageFile.h"
#include "ManagedClipContext.h"
#include "OutputFolder.h"
#include "ParameterSchedule.h"
#include "PngWriterPool.h"
#include "ProgressMeter.h"
#include "RunLimits.h"
#include "ReportPage.h"
#include "RunReport.h"
#include "TestCard.h"
#include "WardenConnection.h"

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace
{
const int EXIT_DONE = 0;
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

// True when there is no reason to refuse the run; otherwise the reason goes to stderr.
bool Refuse(const std::string& sReason)
{
    if (!sReason.empty())
        std::fprintf(stderr, "example_host: %s\n", sReason.c_str());
    return sReason.empty();
}

bool LoadSource(const HostOptions& options, RgbaImage& source)
{
    if (options.sInput.empty())
    {
        source = MakeTestCard(options.nCardWidth, options.nCardHeight);
        std::printf("source: the generated test card, %dx%d\n", source.nWidth, source.nHeight);
        return true;
    }
    std::string sReason;
    if (!LoadImageFile(options.sInput, source, &sReason))
        return Refuse("--input " + options.sInput + ": " + sReason);
    std::printf("source: %s, %dx%d\n", options.sInput.c_str(), source.nWidth, source.nHeight);
    return true;
}

// --plugins, or the host's own folder.
std::string PluginFolder(const HostOptions& options)
{
    if (!options.sPlugins.empty())
        return options.sPlugins;
    char szPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    const std::string sPath = szPath;
    const size_t nSlash = sPath.find_last_of("\\/");
    return nSlash == std::string::npos ? std::string(".") : sPath.substr(0, nSlash);
}

// With two clips or more, the last one runs on the host's own context; the others on contexts of
// their own that the manager makes.
std::vector<std::unique_ptr<ClipContext>> MakeClipContexts(int nClips, IResourceWardenExternalContext* pManager,
                                                           GLContext hostContext)
{
    std::vector<std::unique_ptr<ClipContext>> contexts;
    for (int nClip = 0; nClip < nClips; ++nClip)
    {
        if (nClips >= 2 && nClip == nClips - 1)
            contexts.push_back(std::make_unique<HostClipContext>(pManager, hostContext));
        else
            contexts.push_back(std::make_unique<ManagedClipContext>(pManager));
    }
    return contexts;
}

// What every clip shares.
struct RunParts
{
    const RgbaImage* pSource;
    const OutputFolder* pOutput;
    IResourceWarden* pWarden;
    const EffectChain* pChain;
    const ParameterSchedule* pSchedule;
    FirstFrameBarrier* pBarrier;
    PngWriterPool* pWriter;
    FrameLog* pLog;
    ProgressMeter* pProgress;
};

std::vector<ClipResult> RunClips(const HostOptions& options, const RunParts& parts,
                                 const std::vector<std::unique_ptr<ClipContext>>& contexts)
{
    std::vector<ClipResult> results(contexts.size());
    std::vector<std::thread> threads;
    for (int nClip = 0; nClip < options.nClips; ++nClip)
    {
        const ClipSetup setup = {nClip,          options.nFrames, parts.pSource,   parts.pOutput->ClipFolder(nClip),
                                 parts.pWarden,  parts.pChain,    parts.pSchedule, contexts[nClip].get(),
                                 parts.pBarrier, parts.pWriter,   parts.pLog,      parts.pProgress};
        threads.emplace_back([setup, &results] { results[setup.nClip] = ClipRunner(setup).Run(); });
    }
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

// The writers' account of each clip, once every file is written.
void CollectWrites(PngWriterPool& writer, std::vector<ClipResult>& results)
{
    writer.Finish();
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].sFailure.empty())
            results[i].sFailure = writer.Failure(static_cast<int>(i));
}

bool AllFramesDone(const std::vector<ClipResult>& results, const FrameLog& log, int nFrames)
{
    for (size_t i = 0; i < results.size(); ++i)
        if (!results[i].sFailure.empty() || log.FramesDone(static_cast<int>(i)) != nFrames)
            return false;
    return true;
}

// The host context's renderer and its largest texture side.
int ProbeHostContext(const HiddenGLWindow& window, HGLRC hRC)
{
    wglMakeCurrent(window.DeviceContext(), hRC);
    GLint nMaxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMaxTextureSize);
    std::printf("host context: %s, %s; largest texture %d pixels a side\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)), nMaxTextureSize);
    wglMakeCurrent(nullptr, nullptr);
    return nMaxTextureSize;
}

// Where the chain comes from, for the line that names it.
std::string ChainOrigin(const HostOptions& options, const std::string& sPlugins)
{
    if (!options.effects.empty())
        return "--effects";
    return options.ChainNames().empty() ? "every effect of " + sPlugins + ", in the order of their file names"
                                        : "the default chain";
}

// The effects, found or named; false, with the reason on stderr, when one cannot be had.
bool LoadChain(const HostOptions& options, EffectChain& chain)
{
    const std::string sPlugins = PluginFolder(options);
    std::string sError;
    if (!chain.Load(options.ChainNames(), sPlugins, sError))
        return Refuse(sError);
    std::printf("effects: %s (%s)\n", chain.Names().c_str(), ChainOrigin(options, sPlugins).c_str());
    return true;
}

// --list-effects: the folder's effects, or those named, described; no GL is needed for it.
int ListEffects(const HostOptions& options)
{
    const std::string sPlugins = PluginFolder(options);
    EffectChain chain;
    std::string sError;
    if (!chain.Load(options.effects, sPlugins, sError))
        return Refuse(sError) ? EXIT_DONE : EXIT_FAILED;
    PrintEffectList(chain, options.effects.empty() ? "in " + sPlugins : "named with --effects");
    return EXIT_DONE;
}

bool BuildSchedule(const HostOptions& options, const EffectChain& chain, ParameterSchedule& schedule)
{
    std::string sError;
    return schedule.Build(chain.Descriptions(), options.settings, sError) || Refuse(sError);
}

bool WriteSource(const OutputFolder& output, const RgbaImage& source)
{
    const std::string sPath = output.File("source.png");
    return WritePngFile(sPath, source) || Refuse("cannot write " + sPath);
}

// The first context the manager initialises sizes the cache's budget from the card's memory: one is
// asked for and given back, to be handed out again to the first clip that asks.
void PrintBudget(const WardenConnection& warden)
{
    IGLContext* pContext = warden.Manager()->GetSharedContext(GLContext());
    if (pContext)
        warden.Manager()->ReleaseSharedContext(pContext);
    wglMakeCurrent(nullptr, nullptr);
    std::printf("cache budget: %lld KB\n", warden.Statistics().nBudgetKilobytes);
}

// What the report page shows of the run.
ReportContent ReportOf(const HostOptions& options, const EffectChain& chain, const std::vector<ClipResult>& results,
                       const FrameLog& log, const CacheFigures& cache, const RunTiming& timing)
{
    ReportContent report;
    int nFrames = 0;
    for (size_t i = 0; i < results.size(); ++i)
    {
        report.clipKinds.push_back(results[i].sContextKind);
        report.clips.push_back(log.TimesOf(static_cast<int>(i)));
        nFrames += static_cast<int>(report.clips.back().size());
    }
    char szRate[64];
    std::snprintf(szRate, sizeof(szRate), " in %.2f s, %.1f frames per second", timing.fSeconds,
                  timing.fSeconds > 0.0 ? nFrames / timing.fSeconds : 0.0);
    report.sRun = Counted(nFrames, "frame") + " of " + Counted(options.nClips, "clip") + " through " + chain.Names() +
                  szRate + (options.bNoWrite ? ", no PNG files written" : "");
    report.cache = cache;
    report.bCacheRead = true;
    return report;
}

// Everything after the host's context exists; the context must not be current on this thread, since a
// clip's thread borrows it.
int RunHost(const HostOptions& options, const RgbaImage& source, GLContext hostContext)
{
    WardenConnection warden;
    EffectChain chain;
    ParameterSchedule schedule;
    if (!warden.Open(options.bLog) || !LoadChain(options, chain))
        return EXIT_FAILED;
    if (!BuildSchedule(options, chain, schedule) ||
        !Refuse(CheckMemory(source.nWidth, source.nHeight, options.nClips, static_cast<int>(chain.Effects().size()))))
        return EXIT_USAGE;
    const OutputFolder output(options.sOutput);
    const std::string sTable = output.File("frames.csv");
    FrameLog log(options.nClips, schedule.Names(), chain.NameList());
    if (!output.Prepare(options.nClips) || !WriteSource(output, source) ||
        !(log.Open(sTable) || Refuse("cannot write " + sTable)))
        return EXIT_FAILED;

    PrintBudget(warden);
    CacheFigures cache;
    cache.start = warden.Statistics();
    FirstFrameBarrier barrier(options.nClips, warden);
    PngWriterPool writer(options.nClips, log);
    ProgressMeter progress(options.nClips * options.nFrames);
    const std::vector<std::unique_ptr<ClipContext>> contexts =
        MakeClipContexts(options.nClips, warden.Manager(), hostContext);
    std::vector<ClipResult> results = RunClips(
        options,
        {&source, &output, warden.Manager(), &chain, &schedule, &barrier, options.bNoWrite ? nullptr : &writer, &log,
         &progress},
        contexts);
    CollectWrites(writer, results);
    const RunTiming timing = {progress.SecondsSinceStart(), options.bNoWrite ? -1 : options.nPngLevel,
                              writer.FilesWritten()};
    cache.afterFirstFrames = barrier.Statistics();
    cache.end = warden.Statistics();

    const bool bTableWritten = log.Close();
    PrintSummary(results, log, chain.NameList(), options.nFrames, cache, timing);
    const std::string sReport = output.File("report.html");
    const bool bReportWritten = WriteReportPage(sReport, ReportOf(options, chain, results, log, cache, timing));
    std::printf("frames in %s, their parameters and times in %s, the report page in %s\n",
                JoinPath(options.sOutput, "clip*").c_str(),
                bTableWritten ? sTable.c_str() : "(frames.csv could not be written)",
                bReportWritten ? sReport.c_str() : "(report.html could not be written)");
    if (options.bLog)
        std::printf("the library's diagnostic log: %s\n", DynamicLogSwitch::LogFilePath().c_str());
    return AllFramesDone(results, log, options.nFrames) && bTableWritten && bReportWritten ? EXIT_DONE : EXIT_FAILED;
}
} // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::string sError;
    if (!options.Parse(argc, argv, sError))
    {
        Refuse(sError + " (--help lists the options)");
        return EXIT_USAGE;
    }
    if (options.bHelp)
    {
        HostOptions::PrintUsage(stdout);
        return EXIT_DONE;
    }
    if (options.bListEffects)
        return ListEffects(options);
    SetPngCompression(options.nPngLevel);
    RgbaImage source;
    if (!Refuse(CheckOutputFolder(options.sOutput)))
        return EXIT_USAGE;
    if (!LoadSource(options, source))
        return EXIT_USAGE;

    HiddenGLWindow window;
    const HGLRC hHostRC = window.Create() ? window.CreateContext() : nullptr;
    if (!hHostRC)
    {
        std::fprintf(stderr, "the host could not make its own GL context (error %lu)\n", GetLastError());
        return EXIT_FAILED;
    }
    const int nMaxTextureSize = ProbeHostContext(window, hHostRC);
    const int nExit = Refuse(CheckPictureSize(source.nWidth, source.nHeight, nMaxTextureSize))
                          ? RunHost(options, source, GLContext(hHostRC, window.DeviceContext()))
                          : EXIT_USAGE;
    wglDeleteContext(hHostRC);
    return nExit;
}
