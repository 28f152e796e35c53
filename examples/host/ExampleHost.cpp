// An example host: it owns a GL context, loads Warden.dll the way its plug-ins do, and runs several
// plug-in instances at once, each on its own thread, along the usual road of requests: a context
// (shared with the host's, or one of its own), a buffer, a render target read back, a texture and a
// program from the cache, given back and asked for again, and finally the context and the manager's
// reference given back.
//
// It is compiled against the public headers only, as a plug-in is.
#include "HiddenGLWindow.h"

#include "Warden.h"
#include "ShaderTransport.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int kPluginCount = 4;
const int kFramesPerPlugin = 3;

// The host's rule for the context shared with its own: one plug-in at a time.
std::mutex s_hostContextTurn;

const GLenum kArrayBuffer = 0x8892;  // GL_ARRAY_BUFFER
const GLenum kStaticDraw = 0x88E4;   // GL_STATIC_DRAW

const char kVertexSource[] =
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
const char kFragmentSource[] =
    "uniform sampler2D source;\n"
    "uniform float gain;\n"
    "void main() { gl_FragColor = texture2D(source, gl_TexCoord[0].st) * gain; }\n";

// A shader in the packed form plug-ins ship: an image of four bytes per pixel and its checksum.
struct PackedSource
{
    std::vector<unsigned char> image;
    int nTextLength = 0;
    UINT64 nChecksum = 0;

    explicit PackedSource(const char* pszText) : nTextLength(static_cast<int>(std::strlen(pszText)))
    {
        image.resize(ShaderTransport::PackedByteLength(nTextLength));
        uint64_t nSum = 0;
        ShaderTransport::EncodeShaderSource(pszText, nTextLength, image.data(), static_cast<int>(image.size()), &nSum);
        nChecksum = nSum;
    }
};

struct WardenModule
{
    HMODULE hModule = nullptr;
    PFN_GetResourceWarden pfnGetResourceWarden = nullptr;

    bool Load()
    {
        hModule = LoadLibraryA("Warden.dll");
        if (!hModule)
            return false;
        pfnGetResourceWarden =
            reinterpret_cast<PFN_GetResourceWarden>(reinterpret_cast<void*>(GetProcAddress(hModule, "GetResourceWarden")));
        return pfnGetResourceWarden != nullptr;
    }
};

// What one plug-in instance saw on its road; empty when everything went as expected.
struct RoadReport
{
    std::vector<std::string> failures;

    void Check(bool bOk, const char* pszWhat)
    {
        if (!bOk)
            failures.push_back(pszWhat);
    }
};

std::vector<unsigned char> Gradient(int nWidth, int nHeight, int nSeed)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(nWidth) * nHeight * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 + nSeed);
    return pixels;
}

void RunBuffer(IResourceWarden* pWarden, IGLContext* pContext, int nPlugin, RoadReport& report)
{
    std::vector<unsigned char> constants = Gradient(8, 8, nPlugin);
    IGLBuffer2* pBuffer = pWarden->CreateBuffer(pContext, "frame constants", static_cast<int>(constants.size()),
                                                kStaticDraw, 0, nullptr);
    report.Check(pBuffer != nullptr, "CreateBuffer");
    if (!pBuffer)
        return;
    std::vector<unsigned char> readBack(constants.size());
    report.Check(pBuffer->Bind(kArrayBuffer), "IGLBuffer::Bind");
    report.Check(pBuffer->SetSubData(0, constants.size(), constants.data()), "IGLBuffer::SetSubData");
    report.Check(pBuffer->GetSubData(0, readBack.size(), readBack.data()), "IGLBuffer::GetSubData");
    report.Check(readBack == constants, "buffer contents read back");
    report.Check(pBuffer->Unbind(), "IGLBuffer::Unbind");
    report.Check(pWarden->ReleaseBuffer(pBuffer), "ReleaseBuffer");
}

// A texture from the cache made the render target, cleared to the plug-in's colour, and read back.
void RunRenderTarget(IResourceWarden* pWarden, IGLContext* pContext, int nPlugin, RoadReport& report)
{
    const int nWidth = 32;
    const int nHeight = 16;
    TextureHandle target = pWarden->CreateTexture(pContext, "", nWidth, nHeight, PF_BGRA8, nullptr, 0, 0, nullptr);
    report.Check(target.pTexture != nullptr, "CreateTexture for the render target");
    if (!target.pTexture)
        return;
    report.Check(pWarden->SetRenderTarget(pContext, &target, 0, false, false), "SetRenderTarget");
    const unsigned char blue = static_cast<unsigned char>(40 * nPlugin);
    glViewport(0, 0, nWidth, nHeight);
    glClearColor(0.0f, 1.0f, blue / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    report.Check(pWarden->SetRenderTarget(pContext, nullptr, 0, false, false), "SetRenderTarget back to the window");

    std::vector<unsigned char> pixels(static_cast<size_t>(nWidth) * nHeight * 4);
    report.Check(pWarden->DumpTexture(pContext, &target, nWidth, nHeight, nWidth * 4, pixels.data()), "DumpTexture");
    const unsigned char expected[4] = {blue, 255, 0, 255}; // B, G, R, A
    report.Check(std::memcmp(pixels.data(), expected, 4) == 0 &&
                     std::memcmp(pixels.data() + pixels.size() - 4, expected, 4) == 0,
                 "render target read back with the cleared colour");
    pWarden->ReleaseTexture(&target);
}

void RunFrames(IResourceWarden* pWarden, IGLContext* pContext, int nPlugin, RoadReport& report)
{
    const PackedSource vertex(kVertexSource);
    const PackedSource fragment(kFragmentSource);
    const std::vector<unsigned char> pixels = Gradient(64, 32, nPlugin);
    IGLTexture2* pFirstTexture = nullptr;
    IGLShader* pFirstShader = nullptr;

    for (int nFrame = 0; nFrame < kFramesPerPlugin; ++nFrame)
    {
        bool bNeedsData = true;
        TextureHandle source = pWarden->CreateTexture(pContext, "source", 64, 32, PF_BGRA8, pixels.data(), 0, 0,
                                                      &bNeedsData);
        report.Check(source.pTexture != nullptr, "CreateTexture");
        IGLShader* pShader = pWarden->CreateShader(
            pContext, vertex.image.data(), fragment.image.data(), nullptr, static_cast<int>(vertex.image.size()),
            static_cast<int>(fragment.image.size()), 0, vertex.nTextLength, fragment.nTextLength, 0,
            vertex.nChecksum, fragment.nChecksum, 0, 0, 0);
        report.Check(pShader != nullptr, "CreateShader from the packed form");
        if (!source.pTexture || !pShader)
            return;

        // The same frame again is served from the cache: the objects given back last frame.
        if (nFrame == 0)
        {
            pFirstTexture = source.pTexture;
            pFirstShader = pShader;
        }
        else
        {
            report.Check(source.pTexture == pFirstTexture, "texture reused from the cache");
            report.Check(!bNeedsData, "reused texture keeps its pixels");
            report.Check(pShader == pFirstShader, "program reused from the cache");
        }
        report.Check(pShader->SetUniformTexture("source", source.pTexture), "SetUniformTexture");
        report.Check(pShader->SetUniform1f("gain", 0.5f), "SetUniform1f");
        report.Check(pContext->UseShader(nullptr), "IGLContext::UseShader");

        pWarden->ReleaseTexture(&source);
        report.Check(pWarden->ReleaseShader(pShader), "ReleaseShader");
    }
}

RoadReport RunPlugin(const WardenModule& warden, GLContext hostContext, int nPlugin)
{
    RoadReport report;
    IResourceWarden* pWarden = warden.pfnGetResourceWarden();
    // Every plug-in that names the host's context gets the one context shared with it, which the
    // manager does not serialise; the plug-ins of the first half of the threads take turns on it. The
    // others run at the same time, each on an unshared context of its own (a null rendering
    // context), made on the manager's invisible window (a null device context).
    const bool bSharesWithHost = nPlugin < kPluginCount / 2;
    std::unique_lock<std::mutex> hostTurn(s_hostContextTurn, std::defer_lock);
    if (bSharesWithHost)
        hostTurn.lock();
    IGLContext* pContext =
        pWarden->GetSharedContext(bSharesWithHost ? GLContext(hostContext.GetRC(), nullptr) : GLContext());
    report.Check(pContext != nullptr, "GetSharedContext");
    if (pContext)
    {
        // A context handed out again is made current by its new user; MakeCurrent cannot report that
        // WGL refused, so the plug-in checks what is current.
        pContext->MakeCurrent();
        report.Check(wglGetCurrentContext() == pContext->GetContext()->GetRC(), "shared context current");
        RunBuffer(pWarden, pContext, nPlugin, report);
        RunRenderTarget(pWarden, pContext, nPlugin, report);
        RunFrames(pWarden, pContext, nPlugin, report);
        // Given back while current, since the give-back unbinds its framebuffers in it; then let go of
        // it on this thread: the next plug-in to get it may run on another thread, and a context
        // current here could not be made current there.
        pWarden->ReleaseSharedContext(pContext);
        wglMakeCurrent(nullptr, nullptr);
    }
    pWarden->Release();
    return report;
}

void PrintGLStrings(const HiddenGLWindow& window, HGLRC hRC)
{
    wglMakeCurrent(window.DeviceContext(), hRC);
    std::printf("host context: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    wglMakeCurrent(nullptr, nullptr);
}
} // namespace

int main()
{
    HiddenGLWindow window;
    HGLRC hHostRC = window.Create() ? window.CreateContext() : nullptr;
    if (!hHostRC)
    {
        std::printf("the host could not make its own GL context (error %lu)\n", GetLastError());
        return 1;
    }
    PrintGLStrings(window, hHostRC);

    WardenModule warden;
    if (!warden.Load())
    {
        std::printf("Warden.dll could not be loaded (error %lu)\n", GetLastError());
        return 1;
    }

    const GLContext hostContext(hHostRC, window.DeviceContext());
    std::vector<RoadReport> reports(kPluginCount);
    std::vector<std::thread> plugins;
    for (int i = 0; i < kPluginCount; ++i)
        plugins.emplace_back([&, i] { reports[i] = RunPlugin(warden, hostContext, i); });
    for (std::thread& plugin : plugins)
        plugin.join();

    int nFailed = 0;
    for (int i = 0; i < kPluginCount; ++i)
    {
        std::printf("plug-in %d: %s\n", i, reports[i].failures.empty() ? "road done" : "FAILED");
        for (const std::string& failure : reports[i].failures)
            std::printf("    %s\n", failure.c_str());
        nFailed += reports[i].failures.empty() ? 0 : 1;
    }

    FreeLibrary(warden.hModule);
    wglDeleteContext(hHostRC);
    std::printf("%d plug-in instances on %d threads, %d failed\n", kPluginCount, kPluginCount, nFailed);
    return nFailed == 0 ? 0 : 1;
}
