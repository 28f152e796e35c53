// The example video-effect host: it owns a GL context, loads Warden.dll and two effect plug-ins
// (GaussianBlur and ColourGrade, built against the installed SDK from examples/plugins), and runs the
// chain blur-then-grade over the frames of several clips at once, each clip on a thread of its own:
// most on a context the manager makes for them, one on the host's own context lent through the
// external-context operations. Each frame is read back and written as a PNG file; at the end a table
// shows the time per frame and what came from the manager's cache.
//
// It is compiled against the public headers only, as a plug-in is.
#include "ClipRunner.h"
#include "EffectLibrary.h"
#include "HiddenGLWindow.h"
#include "HostClipContext.h"
#include "HostOptions.h"
#include "ImageFile.h"
#include "ManagedClipContext.h"
#include "RunReport.h"
#include "TestCard.h"
#include "WardenConnection.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
const int EXIT_DONE = 0;
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

bool LoadSource(const HostOptions& options, RgbaImage& source)
{
    if (options.sInput.empty())
    {
        source = MakeTestCard(options.nCardWidth, options.nCardHeight);
        std::printf("source: the generated test card, %dx%d\n", source.nWidth, source.nHeight);
        return true;
    }
    if (!LoadImageFile(options.sInput, source))
    {
        std::printf("cannot read the image %s\n", options.sInput.c_str());
        return false;
    }
    std::printf("source: %s, %dx%d\n", options.sInput.c_str(), source.nWidth, source.nHeight);
    return true;
}

std::string HostFolder()
{
    char szPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    const std::string sPath = szPath;
    const size_t nSlash = sPath.find_last_of("\\/");
    return nSlash == std::string::npos ? std::string(".") : sPath.substr(0, nSlash);
}

std::string ClipFolder(const HostOptions& options, int nClip)
{
    return options.sOutput + "/clip" + std::to_string(nClip);
}

bool MakeOutputFolders(const HostOptions& options)
{
    for (int nClip = 0; nClip < options.nClips; ++nClip)
    {
        std::error_code error;
        std::filesystem::create_directories(ClipFolder(options, nClip), error);
        if (error)
        {
            std::printf("cannot make %s: %s\n", ClipFolder(options, nClip).c_str(), error.message().c_str());
            return false;
        }
    }
    return true;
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

std::vector<ClipResult> RunClips(const HostOptions& options, const RgbaImage& source, IResourceWarden* pWarden,
                                 const EffectLibrary& blur, const EffectLibrary& grade,
                                 const std::vector<std::unique_ptr<ClipContext>>& contexts)
{
    std::vector<ClipResult> results(contexts.size());
    std::vector<std::thread> threads;
    for (int nClip = 0; nClip < options.nClips; ++nClip)
    {
        const ClipSetup setup = {nClip,   options.nFrames, &source, ClipFolder(options, nClip), pWarden,
                                 &blur,   &grade,          contexts[nClip].get()};
        threads.emplace_back([setup, &results] { results[setup.nClip] = ClipRunner(setup).Run(); });
    }
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

bool AllFramesDone(const std::vector<ClipResult>& results, int nFrames)
{
    for (const ClipResult& result : results)
        if (!result.sFailure.empty() || static_cast<int>(result.frames.size()) != nFrames)
            return false;
    return true;
}

void PrintGLStrings(const HiddenGLWindow& window, HGLRC hRC)
{
    wglMakeCurrent(window.DeviceContext(), hRC);
    std::printf("host context: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    wglMakeCurrent(nullptr, nullptr);
}

// Everything after the host's context exists; the context must not be current on this thread, since a
// clip's thread borrows it.
int RunHost(const HostOptions& options, const RgbaImage& source, GLContext hostContext)
{
    WardenConnection warden;
    if (!warden.Open())
        return EXIT_FAILED;
    const std::string sPlugins = options.sPlugins.empty() ? HostFolder() : options.sPlugins;
    EffectLibrary blur("GaussianBlur");
    EffectLibrary grade("ColourGrade");
    if (!blur.Load(sPlugins) || !grade.Load(sPlugins) || !MakeOutputFolders(options))
        return EXIT_FAILED;
    WritePngFile(options.sOutput + "/source.png", source);

    const std::vector<std::unique_ptr<ClipContext>> contexts =
        MakeClipContexts(options.nClips, warden.Manager(), hostContext);
    const std::vector<ClipResult> results = RunClips(options, source, warden.Manager(), blur, grade, contexts);

    const std::string sTable = options.sOutput + "/frames.csv";
    const bool bTableWritten = WriteFrameTable(sTable, results);
    PrintSummary(results, options.nFrames);
    std::printf("frames in %s/clip*/, their parameters and counts in %s\n", options.sOutput.c_str(),
                bTableWritten ? sTable.c_str() : "(frames.csv could not be written)");
    return AllFramesDone(results, options.nFrames) && bTableWritten ? EXIT_DONE : EXIT_FAILED;
}
} // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    if (!options.Parse(argc, argv))
    {
        HostOptions::PrintUsage();
        return EXIT_USAGE;
    }
    RgbaImage source;
    if (!LoadSource(options, source))
        return EXIT_FAILED;

    HiddenGLWindow window;
    const HGLRC hHostRC = window.Create() ? window.CreateContext() : nullptr;
    if (!hHostRC)
    {
        std::printf("the host could not make its own GL context (error %lu)\n", GetLastError());
        return EXIT_FAILED;
    }
    PrintGLStrings(window, hHostRC);
    const int nExit = RunHost(options, source, GLContext(hHostRC, window.DeviceContext()));
    wglDeleteContext(hHostRC);
    return nExit;
}
