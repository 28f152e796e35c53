// The example video-effect host: it owns a GL context, loads Warden.dll and a chain of effect plug-ins
// (those of its plug-in folder, or the ones named with --effects; GaussianBlur and ColourGrade are
// built against the installed SDK from examples/plugins), and runs the chain over the frames of
// several clips at once, each clip on a thread of its own: most on a context the manager makes for
// them, one on the host's own context lent through the external-context operations. Each frame is read
// back and written as a PNG file and a row of frames.csv; at the end the summary shows where the time
// went and, from the manager's statistics, what its cache made, served again and evicted, and
// report.html draws it. A clip stuck in an effect, or Ctrl-C, ends the run with what it has written.
//
// It is compiled against the public headers only, as a plug-in is, and the platform layer's fault
// guard, which keeps an effect's fault inside its clip.
#include "ClipRunner.h"
#include "ClipThreads.h"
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
#include "ReportPage.h"
#include "RunEnding.h"
#include "RunLimits.h"
#include "RunReport.h"
#include "RunWatch.h"
#include "TestCard.h"
#include "WardenConnection.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const int EXIT_DONE = 0;
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;
const int EXIT_STALLED = 3;
const int EXIT_INTERRUPTED = 130; // as a shell gives for a command that SIGINT ended

// How long the manager's figures are waited for when a clip is left stuck.
const std::chrono::seconds kStuckStatisticsTime(1);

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
    RunWatch* pWatch;
};

std::vector<ClipSetup> ClipSetups(const HostOptions& options, const RunParts& parts,
                                  const std::vector<std::unique_ptr<ClipContext>>& contexts)
{
    std::vector<ClipSetup> setups;
    for (int nClip = 0; nClip < options.nClips; ++nClip)
        setups.push_back({nClip, options.nFrames, parts.pSource, parts.pOutput->ClipFolder(nClip), parts.pWarden,
                          parts.pChain, parts.pSchedule, contexts[nClip].get(), parts.pBarrier, parts.pWriter,
                          parts.pLog, parts.pProgress, parts.pWatch});
    return setups;
}

// A file a writer could not write is its clip's failure, unless the clip failed first.
void AddWriteFailures(const PngWriterPool& writer, std::vector<ClipResult>& results)
{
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
    {
        Refuse(sError);
        return EXIT_FAILED;
    }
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
    return report;
}

// A run that leaves a thread stuck ends here, once it has written what it has: the stuck thread may hold
// locks that the orderly exit (the library's teardown among it) would wait for.
[[noreturn]] void EndProcessNow(int nExit)
{
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(nExit));
    ExitProcess(static_cast<UINT>(nExit));
}

// The run's end written: frames.csv closed, the summary, report.html and where the files are; the
// exit status for the outcome.
int WriteRunEnd(const HostOptions& options, const EffectChain& chain, const OutputFolder& output, FrameLog& log,
                const std::vector<ClipResult>& results, const CacheFigures& cache, const RunTiming& timing,
                RunWatch::Outcome outcome)
{
    const bool bTableWritten = log.Close();
    PrintSummary(results, log, chain.NameList(), options.nFrames, cache, timing);
    const std::string sTable = output.File("frames.csv");
    const std::string sReport = output.File("report.html");
    const bool bReportWritten = WriteReportPage(sReport, ReportOf(options, chain, results, log, cache, timing));
    std::printf("frames in %s, their parameters and times in %s, the report page in %s\n",
                JoinPath(options.sOutput, "clip*").c_str(),
                bTableWritten ? sTable.c_str() : "(frames.csv could not be written)",
                bReportWritten ? sReport.c_str() : "(report.html could not be written)");
    if (options.bLog)
        std::printf("the library's diagnostic log: %s\nthe library's timeline, written as it unloads: %s\n",
                    DynamicLogSwitch::LogFilePath().c_str(), DynamicLogSwitch::TraceFilePath().c_str());
    if (outcome == RunWatch::INTERRUPTED)
        return EXIT_INTERRUPTED;
    if (outcome == RunWatch::STALLED)
        return EXIT_STALLED;
    return AllFramesDone(results, log, options.nFrames) && bTableWritten && bReportWritten ? EXIT_DONE : EXIT_FAILED;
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

    if (RunWatch::WasInterrupted())
    {
        Refuse("interrupted before the clips started");
        return EXIT_INTERRUPTED;
    }
    PrintBudget(warden);
    CacheFigures cache;
    cache.start = warden.Statistics();
    FirstFrameBarrier barrier(options.nClips, warden);
    PngWriterPool writer(options.nClips, log);
    ProgressMeter progress(options.nClips * options.nFrames);
    RunWatch watch(options.nClips, options.nStallSeconds, chain.NameList());
    const std::vector<std::unique_ptr<ClipContext>> contexts =
        MakeClipContexts(options.nClips, warden.Manager(), hostContext);
    const RunParts parts = {&source, &output, warden.Manager(), &chain, &schedule, &barrier,
                            options.bNoWrite ? nullptr : &writer, &log, &progress, &watch};
    ClipThreads threads(ClipSetups(options, parts, contexts), watch);
    const RunEnd end = EndRun(watch.Wait(), watch, barrier, writer, options.nStallSeconds);

    std::vector<ClipResult> results = threads.Results();
    AddWriteFailures(writer, results);
    const RunTiming timing = {progress.SecondsSinceStart(), options.bNoWrite ? -1 : options.nPngLevel,
                              writer.FilesWritten()};
    cache.afterFirstFrames = barrier.Statistics();
    if (end.bSettled)
        cache.end = warden.Statistics();
    else
        cache.bEndRead = warden.StatisticsWithin(kStuckStatisticsTime, cache.end);
    const int nExit = WriteRunEnd(options, chain, output, log, results, cache, timing, end.outcome);
    if (!end.bSettled)
        EndProcessNow(nExit);
    return nExit;
}
} // namespace

int main(int argc, char** argv)
{
    RunWatch::CatchInterrupts();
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
