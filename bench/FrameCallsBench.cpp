// The GL calls of one typical effect frame: made through the resource manager (a program and a texture
// asked for, the render target set, the program used with two uniforms, a quad drawn, the target unset,
// the texture read back with DumpTexture, both given back) against the same frame written by hand with
// plain GL and its objects kept alive. Prints both counts per frame in steady state and the calls that
// differ, by name. Run on real GL: scripts/bench.
#include "Common/OpenGLHelpers/extensions/ARBHelper.h"
#include "GLCallCounter.h"
#include "OwnManager.h"
#include "PixelFormatCode.h"
#include "log/DynamicLog.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kWarmUpFrames = 20;
constexpr int kCountedFrames = 10;

const char kVertexShader[] = "void main() { gl_Position = ftransform(); }";
const char kFragmentShader[] = "uniform float gain; uniform vec4 tint; void main() { gl_FragColor = tint * gain; }";

// The effect's two parameters, animated so that every frame sets both uniforms anew.
float Gain(int nFrame)
{
    return 0.5f + static_cast<float>(nFrame % 50) / 100.0f;
}

float Tint(int nFrame)
{
    return static_cast<float>(nFrame % 7) / 7.0f;
}

// The plug-in's own drawing, the same on both roads.
void DrawQuad()
{
    glViewport(0, 0, kWidth, kHeight);
    glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
}

struct LibraryRoad
{
    IResourceWarden* pWarden;
    IGLContext* pContext;
    std::vector<unsigned char> pixels = std::vector<unsigned char>(kWidth * kHeight * 4);
    bool bFailed = false;
};

void LibraryFrame(LibraryRoad& road, int nFrame)
{
    IResourceWarden& warden = *road.pWarden;
    IGLContext* pContext = road.pContext;
    IGLShader* pProgram =
        warden.CreateShader(pContext, kVertexShader, kFragmentShader, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    TextureHandle output = warden.CreateTexture(pContext, "FrameCalls.out", kWidth, kHeight, PF_BGRA8, nullptr, 0, 0,
                                                nullptr);
    bool bDone = pProgram && output.pTexture && warden.SetRenderTarget(pContext, &output, 0, false, false) &&
                 pProgram->Use() && pProgram->SetUniform1f("gain", Gain(nFrame)) &&
                 pProgram->SetUniform4f("tint", Tint(nFrame), 0.25f, 0.75f, 1.0f);
    DrawQuad();
    bDone = warden.SetRenderTarget(pContext, nullptr, 0, false, false) && pContext->UseShader(nullptr) && bDone;
    bDone = warden.DumpTexture(pContext, &output, kWidth, kHeight, kWidth * 4, road.pixels.data()) && bDone;
    warden.ReleaseTexture(&output);
    bDone = warden.ReleaseShader(pProgram) && bDone;
    road.bFailed = road.bFailed || !bDone;
}

// What a plug-in that keeps its objects makes once: the output texture attached to its framebuffer, the
// program and its uniforms' locations.
struct HandRoad
{
    const ARBHelper* pGL;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLhandleARB program = 0;
    GLint nGain = -1;
    GLint nTint = -1;
    std::vector<unsigned char> pixels = std::vector<unsigned char>(kWidth * kHeight * 4);
};

GLhandleARB CompiledStage(const ARBHelper& gl, GLenum stage, const char* pszSource)
{
    const GLhandleARB shader = gl.glCreateShaderObjectARB(stage);
    gl.glShaderSourceARB(shader, 1, &pszSource, nullptr);
    gl.glCompileShaderARB(shader);
    return shader;
}

bool BuildHandRoad(HandRoad& road)
{
    const ARBHelper& gl = *road.pGL;
    glGenTextures(1, &road.texture);
    glBindTexture(GL_TEXTURE_2D, road.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl.glGenFramebuffersEXT(1, &road.framebuffer);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER, road.framebuffer);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, road.texture, 0);
    const bool bComplete = gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);

    road.program = gl.glCreateProgramObjectARB();
    for (const auto& stage : {std::make_pair(GLenum(GL_VERTEX_SHADER), kVertexShader),
                              std::make_pair(GLenum(GL_FRAGMENT_SHADER), kFragmentShader)})
    {
        const GLhandleARB shader = CompiledStage(gl, stage.first, stage.second);
        gl.glAttachObjectARB(road.program, shader);
        gl.glDeleteObjectARB(shader);
    }
    gl.glLinkProgramARB(road.program);
    GLint nLinked = 0;
    gl.glGetObjectParameterivARB(road.program, GL_OBJECT_LINK_STATUS_ARB, &nLinked);
    road.nGain = gl.glGetUniformLocationARB(road.program, "gain");
    road.nTint = gl.glGetUniformLocationARB(road.program, "tint");
    return bComplete && nLinked && road.nGain >= 0 && road.nTint >= 0;
}

void DeleteHandRoad(const HandRoad& road)
{
    road.pGL->glDeleteFramebuffersEXT(1, &road.framebuffer);
    road.pGL->glDeleteObjectARB(road.program);
    glDeleteTextures(1, &road.texture);
}

// The least a hand-written frame does: its framebuffer and program bound, the uniforms set, the quad
// drawn and read back while the framebuffer is still bound, both bindings left at 0 for the host.
void HandFrame(HandRoad& road, int nFrame)
{
    const ARBHelper& gl = *road.pGL;
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER, road.framebuffer);
    gl.glUseProgramObjectARB(road.program);
    gl.glUniform1fARB(road.nGain, Gain(nFrame));
    gl.glUniform4fARB(road.nTint, Tint(nFrame), 0.25f, 0.75f, 1.0f);
    DrawQuad();
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, road.pixels.data());
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);
    gl.glUseProgramObjectARB(0);
}

using CallCounts = std::map<std::string, long long>;

struct RoadCount
{
    long long nPerFrame = 0;
    bool bSteady = true; // every counted frame made the same number of calls
    CallCounts perFrame;
};

// Counts kCountedFrames frames one by one after kWarmUpFrames uncounted ones; nFrame goes on across
// both roads, so that they draw the same frames.
RoadCount Count(GLCallCounter& counter, const std::function<void(int)>& frame, int& nFrame)
{
    for (int i = 0; i < kWarmUpFrames; ++i)
        frame(nFrame++);
    glFinish();
    RoadCount count;
    counter.Reset();
    long long nBefore = 0;
    for (int i = 0; i < kCountedFrames; ++i)
    {
        frame(nFrame++);
        const long long nFrameCalls = counter.Total() - nBefore;
        nBefore = counter.Total();
        if (i == 0)
            count.nPerFrame = nFrameCalls;
        count.bSteady = count.bSteady && nFrameCalls == count.nPerFrame;
    }
    for (const auto& entry : counter.Counts())
        count.perFrame[entry.first] = entry.second / kCountedFrames;
    return count;
}

void PrintRoad(const char* pszName, const RoadCount& count)
{
    std::printf("  %-8s %4lld GL calls/frame%s (", pszName, count.nPerFrame,
                count.bSteady ? "" : ", NOT STEADY: frames differ");
    bool bFirst = true;
    for (const auto& entry : count.perFrame)
    {
        std::printf("%s%s %lld", bFirst ? "" : ", ", entry.first.c_str(), entry.second);
        bFirst = false;
    }
    std::printf(")\n");
}

void PrintDifferences(const RoadCount& library, const RoadCount& hand)
{
    CallCounts names = library.perFrame;
    names.insert(hand.perFrame.begin(), hand.perFrame.end());
    std::printf("\ncalls that differ, per frame        library  by hand  difference\n");
    for (const auto& entry : names)
    {
        const auto inLibrary = library.perFrame.find(entry.first);
        const auto byHand = hand.perFrame.find(entry.first);
        const long long nLibrary = inLibrary == library.perFrame.end() ? 0 : inLibrary->second;
        const long long nHand = byHand == hand.perFrame.end() ? 0 : byHand->second;
        if (nLibrary != nHand)
            std::printf("  %-32s %7lld  %7lld  %+10lld\n", entry.first.c_str(), nLibrary, nHand, nLibrary - nHand);
    }
}
} // namespace

int main()
{
    GLCallCounter counter;
    if (!counter.Install())
    {
        std::fprintf(stderr, "no opengl32 imports to count\n");
        return 1;
    }
    OwnManager manager;
    IGLContext* pContext = manager.Context();
    if (!pContext)
        return 1;
    std::printf("\nGL calls of one effect frame of %dx%d, through a manager of this executable's own and by hand, "
                "on one context; %d frames counted after %d; logging %s\n",
                kWidth, kHeight, kCountedFrames, kWarmUpFrames, g_bDynamicLog ? "ON (not figures to quote)" : "off");

    int nFrame = 0;
    LibraryRoad library = {&manager.Warden(), pContext};
    const RoadCount libraryCount = Count(counter, [&](int n) { LibraryFrame(library, n); }, nFrame);
    const int nLastLibraryFrame = nFrame - 1;
    // The hand-written road runs last: its binds go past the holder's records.
    HandRoad hand = {pContext->GetARBHelper()};
    if (!BuildHandRoad(hand))
    {
        std::fprintf(stderr, "the hand-written frame's objects could not be made\n");
        return 1;
    }
    const RoadCount handCount = Count(counter, [&](int n) { HandFrame(hand, n); }, nFrame);

    PrintRoad("library", libraryCount);
    PrintRoad("by hand", handCount);
    PrintDifferences(libraryCount, handCount);
    // The library's last frame, drawn again by hand.
    HandFrame(hand, nLastLibraryFrame);
    if (library.bFailed)
        std::printf("warning: a library call of the frame failed\n");
    if (library.pixels != hand.pixels)
        std::printf("warning: the two roads read back different pixels\n");
    std::printf("\nlibrary / by hand: %.2fx the GL calls\n",
                static_cast<double>(libraryCount.nPerFrame) / static_cast<double>(handCount.nPerFrame));

    DeleteHandRoad(hand);
    return 0;
}
