// The binding cache's benchmark: three plug-in frames of binds (a framebuffer, a program, four texture
// stages over three passes) replayed through the context holder and, in the same run, issued straight
// to GL: one that repeats every bind of the frame before, one in which every bind changes, and a
// typical one that also reads and sets blend state. Prints, for both paths, the GL calls per frame
// (counted by GLCallCounter at the import table and at every extension entry point) and the time per
// frame, and their ratios. Run on real GL: scripts/bench.
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "GLCallCounter.h"
#include "HiddenGLWindow.h"
#include "Stopwatch.h"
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
constexpr int kTargets = 2;
constexpr int kStages = 4;
constexpr int kPasses = 3;
constexpr int kRounds = 5;
constexpr int kDefaultFrames = 20000;

const char kVertexShader[] = "void main() { gl_Position = ftransform(); }";
const char kFragmentShader[] = "uniform sampler2D t0; void main() { gl_FragColor = texture2D(t0, vec2(0.5)); }";

// What the frames work with, made once: two of each target, so that a frame can bind another one than
// the frame before.
struct Scene
{
    GLContextHolder holder;
    GLuint anTextures[kTextureCount] = {};
    GLuint anTargets[kTargets] = {};
    GLFrameBufferObject aFramebuffers[kTargets];
    GLShader aShaders[kTargets];
    int nFrame = 0; // frames replayed so far, which a frame's binds may depend on
};

// What frame nFrame binds: which framebuffer and program (one index for both), and which texture on a
// pass's stage. The typical frame also reads and sets blend state and goes back to stage 0 after each
// pass, and unbinds program and framebuffer at its end.
struct FramePlan
{
    const char* pszName;
    const char* pszDescription;
    int (*pfnTarget)(int nFrame);
    int (*pfnTexture)(int nFrame, int nPass, int nStage);
    bool bTypical;
};

int FirstTarget(int)
{
    return 0;
}

int AlternateTarget(int nFrame)
{
    return nFrame % kTargets;
}

int StageTexture(int, int, int nStage)
{
    return nStage;
}

// The same set every frame, the last pass swapping one in.
int TypicalTexture(int, int nPass, int nStage)
{
    return (nStage + (nPass == kPasses - 1 ? 2 : 0)) % kTextureCount;
}

// The set moves on by one texture every pass, across frames too, so a stage never gets the texture
// it had.
int MovingTexture(int nFrame, int nPass, int nStage)
{
    return (nStage + nFrame * kPasses + nPass) % kTextureCount;
}

const FramePlan kRepeated = {"every bind repeated",
                             "the framebuffer, the program and the textures of the frame before, bound again",
                             FirstTarget, StageTexture, false};
const FramePlan kChanging = {"nothing repeated",
                             "the other framebuffer and program, and on every stage another texture each pass",
                             AlternateTarget, MovingTexture, false};
const FramePlan kTypical = {"typical",
                            "the last pass swaps textures in; 3 blend reads, 1 blend set and stage 0 again a pass; "
                            "program and framebuffer unbound at the end",
                            FirstTarget, TypicalTexture, true};
const FramePlan* const kPlans[] = {&kRepeated, &kChanging, &kTypical};
constexpr int kPlanCount = sizeof kPlans / sizeof kPlans[0];
constexpr int kRepeatedPlan = 0;
constexpr int kChangingPlan = 1;

GLuint TextureFor(const Scene& scene, const FramePlan& plan, int nPass, int nStage)
{
    return scene.anTextures[plan.pfnTexture(scene.nFrame, nPass, nStage)];
}

void HolderBlendWork(GLContextHolder& holder)
{
    GLint nSource = 0, nDest = 0;
    GLfloat afColor[4] = {};
    holder.GetIntegerv(GL_BLEND_SRC_RGB, &nSource, 0);
    holder.GetIntegerv(GL_BLEND_DST_RGB, &nDest, 0);
    holder.GetFloatv(GL_BLEND_COLOR, afColor, 0);
    holder.SetBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    holder.SetActiveTextureStage(0);
}

void DirectBlendWork(const ARBHelper& gl)
{
    GLint nSource = 0, nDest = 0;
    GLfloat afColor[4] = {};
    glGetIntegerv(GL_BLEND_SRC_RGB, &nSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &nDest);
    glGetFloatv(GL_BLEND_COLOR, afColor);
    gl.glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    gl.glActiveTextureARB(GL_TEXTURE0);
}

void HolderFrame(Scene& scene, const FramePlan& plan)
{
    GLContextHolder& holder = scene.holder;
    const int nTarget = plan.pfnTarget(scene.nFrame);
    holder.BindFramebuffer(&scene.aFramebuffers[nTarget], GL_FRAMEBUFFER);
    holder.UseShader(&scene.aShaders[nTarget]);
    for (int nPass = 0; nPass < kPasses; ++nPass)
    {
        for (int nStage = 0; nStage < kStages; ++nStage)
            holder.BindTexture(nStage, TextureFor(scene, plan, nPass, nStage));
        if (plan.bTypical)
            HolderBlendWork(holder);
    }
    if (plan.bTypical)
    {
        holder.UseShader(static_cast<GLShader*>(nullptr));
        holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER);
    }
    ++scene.nFrame;
}

void DirectFrame(Scene& scene, const FramePlan& plan)
{
    const ARBHelper& gl = scene.holder;
    const int nTarget = plan.pfnTarget(scene.nFrame);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER, scene.aFramebuffers[nTarget].m_nId);
    gl.glUseProgramObjectARB(scene.aShaders[nTarget].m_nId);
    for (int nPass = 0; nPass < kPasses; ++nPass)
    {
        for (int nStage = 0; nStage < kStages; ++nStage)
        {
            gl.glActiveTextureARB(GL_TEXTURE0 + nStage);
            glBindTexture(GL_TEXTURE_2D, TextureFor(scene, plan, nPass, nStage));
        }
        if (plan.bTypical)
            DirectBlendWork(gl);
    }
    if (plan.bTypical)
    {
        gl.glUseProgramObjectARB(0);
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);
    }
    ++scene.nFrame;
}

void MakeTexture(GLContextHolder& holder, GLuint texture, int nSide)
{
    holder.BindTexture(0, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nSide, nSide, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
}

bool BuildScene(Scene& scene, const HiddenGLWindow& window, HGLRC hRC)
{
    if (!scene.holder.SetContext(GLContext(hRC, window.DeviceContext())) || !scene.holder.Initialize(false))
        return false;
    glGenTextures(kTextureCount, scene.anTextures);
    glGenTextures(kTargets, scene.anTargets);
    for (GLuint texture : scene.anTextures)
        MakeTexture(scene.holder, texture, 64);
    for (GLuint texture : scene.anTargets)
        MakeTexture(scene.holder, texture, 256);
    scene.holder.BindTexture(0, 0);
    for (int i = 0; i < kTargets; ++i)
        if (!scene.aFramebuffers[i].Create(&scene.holder, 256, 256, false) ||
            !scene.aFramebuffers[i].AttachTexture(scene.anTargets[i], GL_COLOR_ATTACHMENT0) ||
            !scene.aShaders[i].Init(&scene.holder, kVertexShader, static_cast<int>(std::strlen(kVertexShader)),
                                    kFragmentShader, static_cast<int>(std::strlen(kFragmentShader)), nullptr, 0))
            return false;
    return true;
}

void DeleteScene(Scene& scene)
{
    scene.holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER);
    scene.holder.UseShader(static_cast<GLShader*>(nullptr));
    for (int i = 0; i < kTargets; ++i)
    {
        scene.aFramebuffers[i].DeleteGLObject();
        scene.aShaders[i].DeleteGLObject();
    }
}

struct PathResult
{
    double dCallsPerFrame;
    double dMicrosecondsPerFrame;
    std::vector<std::pair<std::string, long long>> counts;
};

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
        const Stopwatch watch;
        for (int i = 0; i < nFrames; ++i)
            frame(scene);
        glFinish();
        perFrame.push_back(watch.Seconds() * 1e6 / nFrames);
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
    std::printf("  %-8s %8.1f GL calls/frame %10.3f us/frame   (", pszName, result.dCallsPerFrame,
                result.dMicrosecondsPerFrame);
    for (size_t i = 0; i < result.counts.size(); ++i)
        std::printf("%s%s %lld", i ? ", " : "", result.counts[i].first.c_str(), result.counts[i].second);
    std::printf(")\n");
}

double TimeRatio(const PathResult& holder, const PathResult& direct)
{
    return holder.dMicrosecondsPerFrame / direct.dMicrosecondsPerFrame;
}

void PrintPlan(const FramePlan& plan, const PathResult& holder, const PathResult& direct)
{
    std::printf("\n%s: %s\n", plan.pszName, plan.pszDescription);
    PrintPath("holder", holder);
    PrintPath("direct", direct);
    std::printf("  ratio holder/direct: GL calls %.3f, time %.3f\n", holder.dCallsPerFrame / direct.dCallsPerFrame,
                TimeRatio(holder, direct));
}

void PrintGoal(const char* pszGoal, const char* pszFigure, double dFigure, bool bMet)
{
    std::printf("  %-58s %-24s %8.2f  %s\n", pszGoal, pszFigure, dFigure, bMet ? "met" : "not met");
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
    std::printf("frames of a framebuffer, a program and %d texture stages x %d passes; %d frames x %d rounds "
                "(median), logging %s\n",
                kStages, kPasses, nFrames, kRounds, g_bDynamicLog ? "ON (not a figure to quote)" : "off");

    // Every holder path first: the direct ones change GL's bindings behind the holder's records.
    PathResult aHolder[kPlanCount], aDirect[kPlanCount];
    for (int i = 0; i < kPlanCount; ++i)
        aHolder[i] = Measure(counter, scene, [&](Scene& s) { HolderFrame(s, *kPlans[i]); }, nFrames);
    for (int i = 0; i < kPlanCount; ++i)
        aDirect[i] = Measure(counter, scene, [&](Scene& s) { DirectFrame(s, *kPlans[i]); }, nFrames);
    for (int i = 0; i < kPlanCount; ++i)
        PrintPlan(*kPlans[i], aHolder[i], aDirect[i]);

    const double dRepeated = 1 / TimeRatio(aHolder[kRepeatedPlan], aDirect[kRepeatedPlan]);
    const double dChanging = TimeRatio(aHolder[kChangingPlan], aDirect[kChangingPlan]);
    std::printf("\ngoals\n");
    PrintGoal("every bind repeated: holder vs direct >= 5x faster", "direct time / holder", dRepeated,
              dRepeated >= 5);
    PrintGoal("nothing repeated: holder vs direct <= 1.1x the time", "holder time / direct", dChanging,
              dChanging <= 1.1);

    DeleteScene(scene);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(hRC);
    return 0;
}
