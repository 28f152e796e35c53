// The binding cache's benchmark: one typical plug-in frame of binds and state reads (a framebuffer,
// a program, four texture stages over three passes, blend state saved and set) replayed through
// the context holder and, in the same run, issued straight to GL. Prints, for both paths, the GL
// calls per frame (counted by GLCallCounter at the import table and at every extension entry point)
// and the time per frame, and their ratios. Run on real GL: scripts/bench.
#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "Common/OpenGLHelpers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/GLShader.h"
#include "GLCallCounter.h"
#include "HiddenGLWindow.h"
#include "log/DynamicLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
constexpr int kTextureCount = 6;
constexpr int kStages = 4;
constexpr int kPasses = 3;
constexpr int kRounds = 5;
constexpr int kDefaultFrames = 20000;

const char kVertexShader[] = "void main() { gl_Position = ftransform(); }";
const char kFragmentShader[] = "uniform sampler2D t0; void main() { gl_FragColor = texture2D(t0, vec2(0.5)); }";

// What a frame works with, made once.
struct Scene
{
    GLContextHolder holder;
    GLuint anTextures[kTextureCount] = {};
    GLuint target = 0;
    GLFrameBufferObject framebuffer;
    GLShader shader;
};

// The texture a pass samples on a stage: the same set every frame, the last pass swapping one in.
GLuint TextureFor(const Scene& scene, int nPass, int nStage)
{
    return scene.anTextures[(nStage + (nPass == kPasses - 1 ? 2 : 0)) % kTextureCount];
}

void HolderFrame(Scene& scene)
{
    GLContextHolder& holder = scene.holder;
    holder.BindFramebuffer(&scene.framebuffer, GL_FRAMEBUFFER);
    holder.UseShader(&scene.shader);
    for (int nPass = 0; nPass < kPasses; ++nPass)
    {
        for (int nStage = 0; nStage < kStages; ++nStage)
            holder.BindTexture(nStage, TextureFor(scene, nPass, nStage));
        GLint nSource = 0, nDest = 0;
        GLfloat afColor[4] = {};
        holder.GetIntegerv(GL_BLEND_SRC_RGB, &nSource, 0);
        holder.GetIntegerv(GL_BLEND_DST_RGB, &nDest, 0);
        holder.GetFloatv(GL_BLEND_COLOR, afColor, 0);
        holder.SetBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        holder.SetActiveTextureStage(0);
    }
    holder.UseShader(static_cast<GLShader*>(nullptr));
    holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER);
}

void DirectFrame(Scene& scene)
{
    const ARBHelper& gl = scene.holder;
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER, scene.framebuffer.m_nId);
    gl.glUseProgramObjectARB(scene.shader.m_nId);
    for (int nPass = 0; nPass < kPasses; ++nPass)
    {
        for (int nStage = 0; nStage < kStages; ++nStage)
        {
            gl.glActiveTextureARB(GL_TEXTURE0 + nStage);
            glBindTexture(GL_TEXTURE_2D, TextureFor(scene, nPass, nStage));
        }
        GLint nSource = 0, nDest = 0;
        GLfloat afColor[4] = {};
        glGetIntegerv(GL_BLEND_SRC_RGB, &nSource);
        glGetIntegerv(GL_BLEND_DST_RGB, &nDest);
        glGetFloatv(GL_BLEND_COLOR, afColor);
        gl.glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        gl.glActiveTextureARB(GL_TEXTURE0);
    }
    gl.glUseProgramObjectARB(0);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);
}

bool BuildScene(Scene& scene, const HiddenGLWindow& window, HGLRC hRC)
{
    if (!scene.holder.SetContext(GLContext(hRC, window.DeviceContext())) || !scene.holder.Initialize(false))
        return false;
    glGenTextures(kTextureCount, scene.anTextures);
    glGenTextures(1, &scene.target);
    for (GLuint texture : scene.anTextures)
    {
        scene.holder.BindTexture(0, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    scene.holder.BindTexture(0, scene.target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    scene.holder.BindTexture(0, 0);
    return scene.framebuffer.Create(&scene.holder, 256, 256, false) &&
           scene.framebuffer.AttachTexture(scene.target, GL_COLOR_ATTACHMENT0) &&
           scene.shader.Init(&scene.holder, kVertexShader, static_cast<int>(std::strlen(kVertexShader)),
                             kFragmentShader, static_cast<int>(std::strlen(kFragmentShader)), nullptr, 0);
}

struct PathResult
{
    double dCallsPerFrame;
    double dMicrosecondsPerFrame;
    std::vector<std::pair<std::string, long long>> counts;
};

double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Counts one steady-state frame, then times nFrames frames kRounds times and keeps the median.
PathResult Measure(GLCallCounter& counter, Scene& scene, const std::function<void(Scene&)>& frame, int nFrames)
{
    for (int i = 0; i < 100; ++i)
        frame(scene);
    glFinish();
    PathResult result;
    counter.Reset();
    frame(scene);
    result.dCallsPerFrame = static_cast<double>(counter.Total());
    result.counts = counter.Counts();

    std::vector<double> perFrame;
    for (int nRound = 0; nRound < kRounds; ++nRound)
    {
        counter.Reset();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        for (int i = 0; i < nFrames; ++i)
            frame(scene);
        glFinish();
        QueryPerformanceCounter(&end);
        perFrame.push_back(Seconds(start, end) * 1e6 / nFrames);
        // The calls of the timed frames must match the counted one, or the frame is not steady.
        if (counter.Total() - 1 != static_cast<long long>(result.dCallsPerFrame) * nFrames)
            std::printf("warning: %lld calls in %d frames\n", counter.Total() - 1, nFrames);
    }
    std::sort(perFrame.begin(), perFrame.end());
    result.dMicrosecondsPerFrame = perFrame[kRounds / 2];
    return result;
}

void PrintPath(const char* pszName, const PathResult& result)
{
    std::printf("%-8s %8.1f GL calls/frame %10.3f us/frame   (", pszName, result.dCallsPerFrame,
                result.dMicrosecondsPerFrame);
    for (size_t i = 0; i < result.counts.size(); ++i)
        std::printf("%s%s %lld", i ? ", " : "", result.counts[i].first.c_str(), result.counts[i].second);
    std::printf(")\n");
}
} // namespace

int main(int argc, char** argv)
{
    const int nFrames = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultFrames;
    GLCallCounter counter;
    if (!counter.Install())
    {
        std::fprintf(stderr, "no opengl32 imports to count\n");
        return 1;
    }
    HiddenGLWindow window;
    HGLRC hRC = window.Create() ? window.CreateContext() : nullptr;
    if (!hRC || !wglMakeCurrent(window.DeviceContext(), hRC))
    {
        std::fprintf(stderr, "no GL context (error %lu)\n", GetLastError());
        return 1;
    }
    Scene scene;
    if (!BuildScene(scene, window, hRC))
    {
        std::fprintf(stderr, "the scene could not be built: holder valid %d\n", scene.holder.IsValid());
        return 1;
    }
    std::printf("GL_RENDERER %s, GL_VERSION %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::printf("frame: 1 framebuffer, 1 program, %d stages x %d passes, 3 blend reads and 1 blend set a pass; "
                "%d frames x %d rounds (median), logging %s\n",
                kStages, kPasses, nFrames, kRounds, g_bDynamicLog ? "ON (not a figure to quote)" : "off");

    const PathResult holder = Measure(counter, scene, HolderFrame, nFrames);
    const PathResult direct = Measure(counter, scene, DirectFrame, nFrames);
    PrintPath("holder", holder);
    PrintPath("direct", direct);
    std::printf("ratio holder/direct: GL calls %.3f, time %.3f\n", holder.dCallsPerFrame / direct.dCallsPerFrame,
                holder.dMicrosecondsPerFrame / direct.dMicrosecondsPerFrame);

    scene.holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER);
    scene.framebuffer.DeleteGLObject();
    scene.holder.UseShader(static_cast<GLShader*>(nullptr));
    scene.shader.DeleteGLObject();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(hRC);
    return 0;
}
