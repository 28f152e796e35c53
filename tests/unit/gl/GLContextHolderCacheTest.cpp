// The holder's binding-state cache on the simulated driver: one table of cases run with logging
// off, each proven by the driver's call counts, one of bind sequences proven by the driver's whole
// call log, then the invalid holder, and the drift records, range records and error bracket that
// appear only with logging on.
#include "support/SimGLTest.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "support/LogCapture.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace
{
// More names than the 16 stages, so a case can put a different texture on each stage and still
// have one, index 16, that no stage holds yet.
constexpr int kTextures = 20;

// What a case works with: an initialised holder on a default driver (16 stages, separate draw and
// read framebuffers, pixel buffer objects) unless the case configures the driver first.
struct CacheEnv
{
    // Borrowed, not owned: PrepareEnv points it at the holder that InitializedHolder returns by
    // reference.
    GLContextHolder* pHolder;
    GLuint anTextures[kTextures];
    GLFrameBufferObject framebuffers[2];
    GLBuffer buffers[2];
    GLQueryObject queries[2];
    // These stay unbuilt; PrepareEnv only gives them a program name and a context, which is enough
    // for switching programs.
    GLShader shaders[2];
};

// The row is used in a fixed order: configure runs before the holder is initialised, run after the
// setup calls have been cleared from the log, and calls is compared last.
struct CacheCase
{
    const char* pszName;
    // Has an effect on the holder only because it runs before PrepareEnv; extensions removed here
    // are already gone when the holder is initialised.
    std::function<void(SimGLControl&)> configure;
    std::function<void(CacheEnv&)> run;
    // Exact counts, compared only for the functions listed. A call that must not happen needs its
    // own entry with 0, since an unlisted function goes unchecked.
    std::vector<std::pair<const char*, long>> calls;
};

// Stands in where a case needs no setup. The tests call configure unconditionally, and calling an
// empty std::function would throw.
void NoConfiguration(SimGLControl&)
{
}

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of the raw bytes of the struct.
void PrintTo(const CacheCase& c, std::ostream* pStream)
{
    *pStream << c.pszName;
}

// The names become part of the GoogleTest test names, so each must be unique and made of letters,
// digits and underscores.
const CacheCase kCacheCases[] = {
    {"RepeatedTextureBindReachesGLOnce", NoConfiguration,
     [](CacheEnv& env) {
         // The first pass leaves stage 15 for stage 2 and binds; the other four match the record,
         // which leaves one switch and one bind in total.
         for (int i = 0; i < 5; ++i)
             EXPECT_TRUE(env.pHolder->BindTexture(2, env.anTextures[0]));
         EXPECT_EQ(env.pHolder->GetActiveTextureId(2), env.anTextures[0]);
     },
     {{"glBindTexture", 1}, {"glActiveTextureARB", 1}}},
    {"SwitchToTheActiveStageMakesNoCall", NoConfiguration,
     [](CacheEnv& env) {
         // Initialize leaves the last stage active.
         EXPECT_TRUE(env.pHolder->SetActiveTextureStage(15));
         // Stage 15 above cost nothing, the first pass here makes the one switch, and the next two
         // find stage 4 active. The zero for wglGetProcAddress shows that a switch does not look
         // the entry point up again.
         for (int i = 0; i < 3; ++i)
             EXPECT_TRUE(env.pHolder->SetActiveTextureStage(4));
         EXPECT_EQ(env.pHolder->GetActiveTextureStage(), 4);
     },
     {{"glActiveTextureARB", 1}, {"wglGetProcAddress", 0}}},
    {"NegativeStageMeansTheActiveOne", NoConfiguration,
     [](CacheEnv& env) {
         EXPECT_TRUE(env.pHolder->SetActiveTextureStage(5));
         // -1 resolves to stage 5, which is already active, so the bind adds no second unit
         // switch.
         EXPECT_TRUE(env.pHolder->BindTexture(-1, env.anTextures[0]));
         EXPECT_EQ(env.pHolder->GetActiveTextureId(5), env.anTextures[0]);
         EXPECT_EQ(env.pHolder->GetActiveTextureId(-1), env.anTextures[0]);
     },
     {{"glBindTexture", 1}, {"glActiveTextureARB", 1}}},
    {"StageBeyondTheLimitBindsNothing", NoConfiguration,
     [](CacheEnv& env) {
         // Valid stages are 0 to 15, so 16 is the first one out of range. BindTexture still
         // answers true here, so its result alone does not tell a caller that a texture was bound.
         EXPECT_TRUE(env.pHolder->BindTexture(16, env.anTextures[0]));
         EXPECT_FALSE(env.pHolder->SetActiveTextureStage(16));
         // Unlike BindTexture with -1, SetActiveTextureStage gives -2 no special meaning and
         // refuses it; the active stage stays 15.
         EXPECT_FALSE(env.pHolder->SetActiveTextureStage(-2));
         EXPECT_EQ(env.pHolder->GetActiveTextureId(16), 0u);
         EXPECT_EQ(env.pHolder->GetActiveTextureStage(), 15);
     },
     {{"glBindTexture", 0}, {"glActiveTextureARB", 0}}},
    {"BindWithoutActiveTextureEntryPoint",
     NoConfiguration,
     [](CacheEnv& env) {
         // A table that Initialize loaded without the entry point.
         env.pHolder->glActiveTextureARB = nullptr;
         // The stage switch fails, which makes the result false, yet glBindTexture is still sent
         // once. False therefore does not mean that GL was left untouched.
         EXPECT_FALSE(env.pHolder->BindTexture(3, env.anTextures[0]));
         EXPECT_EQ(env.pHolder->GetActiveTextureId(3), env.anTextures[0]) << "the record follows the request";
         EXPECT_EQ(env.pHolder->GetActiveTextureStage(), 15);
     },
     {{"glBindTexture", 1}, {"glActiveTextureARB", 0}, {"wglGetProcAddress", 0}}},
    {"EntryPointIsTheOneResolvedAtInitialize",
     NoConfiguration,
     [](CacheEnv& env) {
         // Hidden only after Initialize, so nothing but a new lookup could notice. The switch goes
         // through the pointer the holder already has and still succeeds.
         SimGLControl().HideEntryPoint("glActiveTextureARB");
         EXPECT_TRUE(env.pHolder->SetActiveTextureStage(3));
         EXPECT_EQ(env.pHolder->GetActiveTextureStage(), 3);
     },
     {{"glActiveTextureARB", 1}, {"wglGetProcAddress", 0}}},
    {"LeastRecentlyBoundStageIsTheUnusedOne", NoConfiguration,
     [](CacheEnv& env) {
         GLContextHolder& holder = *env.pHolder;
         // With nothing bound on any stage the answer is the first one.
         EXPECT_EQ(holder.GetUnusedTextureStage(), 0);
         // Binding in ascending order gives stage 0 the oldest stamp and stage 15 the newest.
         for (int nStage = 0; nStage < 16; ++nStage)
             holder.BindTexture(nStage, env.anTextures[nStage]);
         EXPECT_EQ(holder.GetUnusedTextureStage(), 0);
         // A texture that stage 0 does not hold yet, so the bind is real and renews its stamp;
         // stage 1 becomes the oldest.
         holder.BindTexture(0, env.anTextures[16]);
         EXPECT_EQ(holder.GetUnusedTextureStage(), 1);
         holder.BindTexture(1, env.anTextures[1]); // already bound: its stamp stays old
         EXPECT_EQ(holder.GetUnusedTextureStage(), 1);
         // Stage 1 still has the older stamp, but a stage emptied with texture 0 is preferred to
         // one that holds a texture. The total is 16 binds in the loop, one on stage 0, none for
         // the repeat on stage 1 and this one: 18.
         holder.BindTexture(2, 0);
         EXPECT_EQ(holder.GetUnusedTextureStage(), 2);
     },
     {{"glBindTexture", 18}}},
    {"CachedIntegerReadAsksGLOnce", NoConfiguration,
     [](CacheEnv& env) {
         // The first read fills the record from GL and the other four are answered from it.
         for (int i = 0; i < 5; ++i)
         {
             // Reset to -1 on each pass, so a cached read that failed to write its result would
             // show up.
             GLint nValue = -1;
             EXPECT_TRUE(env.pHolder->GetIntegerv(GL_BLEND_SRC_RGB, &nValue, 0));
             EXPECT_EQ(nValue, GL_ONE);
         }
     },
     {{"glGetIntegerv", 1}}},
    {"CachedFloatReadAsksGLOnceAndKeepsItsOwnCopy", NoConfiguration,
     [](CacheEnv& env) {
         // Starts at -1 because the expected components are 0; a start of 0 would hide a read that
         // wrote nothing.
         GLfloat afColor[4] = {-1, -1, -1, -1};
         for (int i = 0; i < 5; ++i)
             EXPECT_TRUE(env.pHolder->GetFloatv(GL_BLEND_COLOR, afColor, 0));
         EXPECT_EQ(afColor[3], 0.0f);
         GLint anColor[4] = {};
         // The float and integer copies of one name are filled separately, so this first integer
         // read asks GL although the float copy is already there.
         EXPECT_TRUE(env.pHolder->GetIntegerv(GL_BLEND_COLOR, anColor, 0));
     },
     {{"glGetFloatv", 1}, {"glGetIntegerv", 1}}},
    {"NameOutsideTheTablePassesThrough", NoConfiguration,
     [](CacheEnv& env) {
         // The viewport is not a cached name, so each of the three reads reaches GL.
         for (int i = 0; i < 3; ++i)
         {
             GLint anViewport[4] = {};
             EXPECT_TRUE(env.pHolder->GetIntegerv(GL_VIEWPORT, anViewport, 0));
         }
         GLint nNone = 0;
         // Refused before GL is asked. This name has not been read yet, so a call that slipped
         // through would raise the count from 4 to 5.
         EXPECT_FALSE(env.pHolder->GetIntegerv(GL_BLEND_SRC_RGB, nullptr, 0));
         // The fourth and last read that reaches GL, after the three of the viewport.
         EXPECT_TRUE(env.pHolder->GetIntegerv(GL_MAX_SAMPLES, &nNone, 0));
         EXPECT_EQ(nNone, 4);
     },
     {{"glGetIntegerv", 4}}},
    {"BlendColorIsClampedSentAlwaysAndReadFromTheCache", NoConfiguration,
     [](CacheEnv& env) {
         // Each component is clamped to the range 0 to 1, so 2 becomes 1 and -1 becomes 0. The
         // identical second call is sent as well, because the setter does not compare with the
         // record.
         EXPECT_TRUE(env.pHolder->SetBlendColor(2.0f, -1.0f, 0.5f, 1.0f));
         EXPECT_TRUE(env.pHolder->SetBlendColor(2.0f, -1.0f, 0.5f, 1.0f));
         GLfloat afColor[4] = {};
         // The setter has filled the float copy, so even the first read needs no glGetFloatv.
         EXPECT_TRUE(env.pHolder->GetFloatv(GL_BLEND_COLOR, afColor, 0));
         EXPECT_EQ(std::vector<GLfloat>(afColor, afColor + 4), (std::vector<GLfloat>{1.0f, 0.0f, 0.5f, 1.0f}));
     },
     {{"glBlendColorEXT", 2}, {"glGetFloatv", 0}}},
    {"BlendFuncSetsTheIntegerCopyOnly", NoConfiguration,
     [](CacheEnv& env) {
         // Filled on purpose before the setter runs: the read below must find an existing float
         // copy holding 1, the value of GL_ONE.
         GLfloat fSource = -1;
         EXPECT_TRUE(env.pHolder->GetFloatv(GL_BLEND_SRC_RGB, &fSource, 0));
         // The arguments are source RGB, destination RGB, source alpha, destination alpha; the
         // four reads below check that each lands under its own name.
         EXPECT_TRUE(env.pHolder->SetBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO));
         // nDestAlpha starts at -1 because its expected value, GL_ZERO, is 0 and an unwritten
         // variable would otherwise pass.
         GLint nSource = 0, nDestAlpha = -1, nSourceAlpha = 0, nDest = 0;
         EXPECT_TRUE(env.pHolder->GetIntegerv(GL_BLEND_SRC_RGB, &nSource, 0));
         EXPECT_TRUE(env.pHolder->GetIntegerv(GL_BLEND_DST_RGB, &nDest, 0));
         EXPECT_TRUE(env.pHolder->GetIntegerv(GL_BLEND_SRC_ALPHA, &nSourceAlpha, 0));
         EXPECT_TRUE(env.pHolder->GetIntegerv(GL_BLEND_DST_ALPHA, &nDestAlpha, 0));
         EXPECT_EQ(nSource, GL_SRC_ALPHA);
         EXPECT_EQ(nDest, GL_ONE_MINUS_SRC_ALPHA);
         EXPECT_EQ(nSourceAlpha, GL_ONE);
         EXPECT_EQ(nDestAlpha, GL_ZERO);
         // The float copy was filled before the setter and is not refreshed by it.
         EXPECT_TRUE(env.pHolder->GetFloatv(GL_BLEND_SRC_RGB, &fSource, 0));
         EXPECT_EQ(fSource, 1.0f);
     },
     {{"glBlendFuncSeparateEXT", 1}, {"glGetIntegerv", 0}, {"glGetFloatv", 1}}},
    {"BlendEquationSetsTheIntegerCopy", NoConfiguration,
     [](CacheEnv& env) {
         EXPECT_TRUE(env.pHolder->SetBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX));
         GLint nRGB = 0, nAlpha = 0;
         // GL_BLEND_EQUATION has the same value as GL_BLEND_EQUATION_RGB, so this reads the RGB
         // half that the setter stored.
         EXPECT_TRUE(env.pHolder->GetIntegerv(GL_BLEND_EQUATION, &nRGB, 0));
         EXPECT_TRUE(env.pHolder->GetIntegerv(GL_BLEND_EQUATION_ALPHA, &nAlpha, 0));
         EXPECT_EQ(nRGB, GL_FUNC_SUBTRACT);
         EXPECT_EQ(nAlpha, GL_MAX);
     },
     {{"glBlendEquationSeparateEXT", 1}, {"glGetIntegerv", 0}}},
    {"PlainFramebufferBindReachesGLOnce",
     [](SimGLControl& sim) { sim.RemoveExtension("GL_EXT_framebuffer_blit"); },
     [](CacheEnv& env) {
         // Without the blit extension there is a single binding. The first bind reaches GL, the
         // two repeats do not, and the unbind below makes the second call.
         for (int i = 0; i < 3; ++i)
             EXPECT_TRUE(env.pHolder->BindFramebuffer(&env.framebuffers[0], GL_FRAMEBUFFER));
         EXPECT_EQ(env.pHolder->GetFramebuffer(GL_READ_FRAMEBUFFER), &env.framebuffers[0]) << "one record";
         // A null framebuffer is a real change of binding and is sent to GL as name 0.
         EXPECT_TRUE(env.pHolder->BindFramebuffer(nullptr, GL_FRAMEBUFFER));
         EXPECT_EQ(env.pHolder->GetFramebuffer(GL_FRAMEBUFFER), nullptr);
     },
     {{"glBindFramebufferEXT", 2}}},
    {"SeparateDrawAndReadFramebuffers", NoConfiguration,
     [](CacheEnv& env) {
         GLContextHolder& holder = *env.pHolder;
         EXPECT_TRUE(holder.BindFramebuffer(&env.framebuffers[0], GL_FRAMEBUFFER));
         // The GL_FRAMEBUFFER bind before set both the draw and the read record, so this one
         // matches and makes no call.
         EXPECT_TRUE(holder.BindFramebuffer(&env.framebuffers[0], GL_DRAW_FRAMEBUFFER));
         EXPECT_EQ(holder.GetFramebuffer(GL_READ_FRAMEBUFFER), &env.framebuffers[0]);
         // Only the read record changes; the draw record keeps the first framebuffer.
         EXPECT_TRUE(holder.BindFramebuffer(&env.framebuffers[1], GL_READ_FRAMEBUFFER));
         EXPECT_EQ(holder.GetFramebuffer(GL_DRAW_FRAMEBUFFER), &env.framebuffers[0]);
         // A query for GL_FRAMEBUFFER is answered from the draw record, which matters once the two
         // differ as they do here.
         EXPECT_EQ(holder.GetFramebuffer(GL_FRAMEBUFFER), &env.framebuffers[0]);
         EXPECT_EQ(holder.GetFramebuffer(GL_READ_FRAMEBUFFER), &env.framebuffers[1]);
         EXPECT_TRUE(holder.BindFramebuffer(&env.framebuffers[1], GL_TEXTURE_2D)) << "other targets bind nothing";
         EXPECT_EQ(holder.GetFramebuffer(GL_DRAW_FRAMEBUFFER), &env.framebuffers[0]);
         EXPECT_EQ(holder.GetFramebuffer(GL_TEXTURE_2D), &env.framebuffers[1]) << "answered from the read record";
     },
     {{"glBindFramebufferEXT", 2}}},
    {"RepeatedBufferBindReachesGLOnce", NoConfiguration,
     [](CacheEnv& env) {
         for (int i = 0; i < 3; ++i)
             EXPECT_TRUE(env.pHolder->BindBuffer(GL_ARRAY_BUFFER, &env.buffers[0]));
         // Records are kept per target, so a buffer already bound to one target still needs its
         // own bind on another. With the unpack bind below that makes three calls.
         EXPECT_TRUE(env.pHolder->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, &env.buffers[0]));
         EXPECT_TRUE(env.pHolder->BindBuffer(GL_PIXEL_UNPACK_BUFFER, &env.buffers[1]));
         EXPECT_EQ(env.pHolder->GetCurrentBuffer(GL_ARRAY_BUFFER), &env.buffers[0]);
         EXPECT_EQ(env.pHolder->GetCurrentBuffer(GL_PIXEL_UNPACK_BUFFER), &env.buffers[1]);
         // The pack and unpack targets have separate records, so the unpack bind leaves this one
         // empty.
         EXPECT_EQ(env.pHolder->GetCurrentBuffer(GL_PIXEL_PACK_BUFFER), nullptr);
     },
     {{"glBindBufferARB", 3}}},
    {"PixelTargetsNeedPixelBufferObjects",
     [](SimGLControl& sim) { sim.RemovePixelBuffers(); },
     [](CacheEnv& env) {
         // Refused before any GL call, and the record stays empty rather than following the
         // request.
         EXPECT_FALSE(env.pHolder->BindBuffer(GL_PIXEL_PACK_BUFFER, &env.buffers[0]));
         EXPECT_EQ(env.pHolder->GetCurrentBuffer(GL_PIXEL_PACK_BUFFER), nullptr);
         // Not a buffer target at all, so it is refused whatever the driver supports; only the
         // array bind below is counted.
         EXPECT_FALSE(env.pHolder->BindBuffer(GL_TEXTURE_2D, &env.buffers[0]));
         EXPECT_TRUE(env.pHolder->BindBuffer(GL_ARRAY_BUFFER, &env.buffers[0]));
     },
     {{"glBindBufferARB", 1}}},
    {"RepeatedProgramSwitchReachesGLOnce", NoConfiguration,
     [](CacheEnv& env) {
         for (int i = 0; i < 3; ++i)
             EXPECT_TRUE(env.pHolder->UseShader(&env.shaders[0]));
         IGLContext* pInterface = env.pHolder;
         // The call through the interface uses the same record as the direct one, so it is
         // recognised as a repeat. The null program below makes the second counted call.
         EXPECT_TRUE(pInterface->UseShader(&env.shaders[0]));
         EXPECT_EQ(env.pHolder->GetCurrentShader(), &env.shaders[0]);
         EXPECT_TRUE(pInterface->UseShader(nullptr));
         EXPECT_EQ(env.pHolder->GetCurrentShader(), nullptr);
     },
     {{"glUseProgramObjectARB", 2}}},
    {"OneRunningQueryPerTarget", NoConfiguration,
     [](CacheEnv& env) {
         GLContextHolder& holder = *env.pHolder;
         EXPECT_TRUE(holder.BeginQuery(&env.queries[0], GL_SAMPLES_PASSED));
         // Refused because queries[0] is still running on this target; the running query is not
         // replaced.
         EXPECT_FALSE(holder.BeginQuery(&env.queries[1], GL_SAMPLES_PASSED));
         // A different target has its own slot, so two queries may run side by side.
         EXPECT_TRUE(holder.BeginQuery(&env.queries[1], GL_TIME_ELAPSED));
         EXPECT_EQ(holder.GetRunningQuery(GL_SAMPLES_PASSED), &env.queries[0]);
         EXPECT_TRUE(holder.EndQuery(GL_SAMPLES_PASSED));
         // Nothing runs on this target any more, so the call is refused without reaching GL.
         EXPECT_FALSE(holder.EndQuery(GL_SAMPLES_PASSED));
         // A query object can be started again once it has ended. The accepted begins are then
         // three and, with GL_TIME_ELAPSED below, the accepted ends two; the refused calls add
         // nothing to either.
         EXPECT_TRUE(holder.BeginQuery(&env.queries[0], GL_SAMPLES_PASSED));
         EXPECT_FALSE(holder.BeginQuery(nullptr, GL_SAMPLES_PASSED));
         EXPECT_FALSE(holder.EndQuery(GL_TEXTURE_2D));
         EXPECT_TRUE(holder.EndQuery(GL_TIME_ELAPSED));
     },
     {{"glBeginQueryARB", 3}, {"glEndQueryARB", 2}}},
};

// A bind sequence that repeats each value and then changes it, and the call log it must leave with
// logging off: only the changes reach GL, in order and with their arguments.
struct CallLogCase
{
    const char* pszName;
    std::function<void(SimGLControl&)> configure;
    std::function<void(CacheEnv&)> run;
    // A function rather than a fixed list, because object names exist only once PrepareEnv has
    // created the objects.
    std::function<std::vector<std::string>(const CacheEnv&)> expected;
};

void PrintTo(const CallLogCase& c, std::ostream* pStream)
{
    *pStream << c.pszName;
}

// One line of the driver's call log; enumerants are written as the driver writes them.
std::string Call(const char* pszFunction, std::initializer_list<std::string> args)
{
    std::string line = std::string(pszFunction) + "(";
    // A line still ending in the opening parenthesis has no argument yet, so the comma is left
    // out: f with a and b gives f(a, b), and an empty list gives f().
    for (const std::string& arg : args)
        line += (line.back() == '(' ? "" : ", ") + arg;
    return line + ")";
}

std::string Hex(GLenum value)
{
    // Room for the prefix, eight hex digits of a 32-bit value and the terminator. Short values are
    // padded to four digits, so GL_TEXTURE_2D becomes 0x0de1.
    char sz[16];
    std::snprintf(sz, sizeof sz, "0x%04x", value);
    return sz;
}

std::string UnitSwitch(int nStage)
{
    // The units are consecutive enumerants from GL_TEXTURE0, 0x84c0, so stage 3 is written as
    // 0x84c3.
    return Call("glActiveTextureARB", {Hex(GL_TEXTURE0 + nStage)});
}

// The whole log is compared, so any additional call, even a state query or an error read, fails
// the case.
const CallLogCase kCallLogCases[] = {
    {"ActiveStage", NoConfiguration,
     [](CacheEnv& env) {
         for (int nStage : {3, 3, 7, 7})
             EXPECT_TRUE(env.pHolder->SetActiveTextureStage(nStage));
     },
     [](const CacheEnv&) {
         return std::vector<std::string>{UnitSwitch(3), UnitSwitch(7)};
     }},
    {"TextureOnAStage", NoConfiguration,
     [](CacheEnv& env) {
         GLContextHolder& holder = *env.pHolder;
         EXPECT_TRUE(holder.BindTexture(2, env.anTextures[0]));
         EXPECT_TRUE(holder.BindTexture(2, env.anTextures[0]));
         EXPECT_TRUE(holder.BindTexture(2, env.anTextures[1]));
         // -1 is stage 2 here, which already holds the second texture, so no call follows.
         EXPECT_TRUE(holder.BindTexture(-1, env.anTextures[1]));
         // Stage 5 has its own record, so the same texture has to be bound again after the switch.
         EXPECT_TRUE(holder.BindTexture(5, env.anTextures[1]));
     },
     [](const CacheEnv& env) {
         const std::string first = std::to_string(env.anTextures[0]), second = std::to_string(env.anTextures[1]);
         return std::vector<std::string>{UnitSwitch(2),
                                         Call("glBindTexture", {Hex(GL_TEXTURE_2D), first}),
                                         Call("glBindTexture", {Hex(GL_TEXTURE_2D), second}),
                                         UnitSwitch(5),
                                         Call("glBindTexture", {Hex(GL_TEXTURE_2D), second})};
     }},
    {"SeparateFramebufferTargets", NoConfiguration,
     [](CacheEnv& env) {
         GLContextHolder& holder = *env.pHolder;
         // Of the six binds three reach GL. The final read bind is not among them, because the
         // GL_FRAMEBUFFER bind before it has already brought the read record up to date.
         const std::pair<GLFrameBufferObject*, GLenum> binds[] = {
             {&env.framebuffers[0], GL_FRAMEBUFFER},      {&env.framebuffers[0], GL_FRAMEBUFFER},
             {&env.framebuffers[1], GL_DRAW_FRAMEBUFFER}, {&env.framebuffers[1], GL_DRAW_FRAMEBUFFER},
             {&env.framebuffers[1], GL_FRAMEBUFFER},      {&env.framebuffers[1], GL_READ_FRAMEBUFFER},
         };
         for (const auto& bind : binds)
             EXPECT_TRUE(holder.BindFramebuffer(bind.first, bind.second));
     },
     [](const CacheEnv& env) {
         const std::string first = std::to_string(env.framebuffers[0].m_nId);
         const std::string second = std::to_string(env.framebuffers[1].m_nId);
         // The last GL_FRAMEBUFFER bind reaches GL for its stale read binding alone.
         return std::vector<std::string>{Call("glBindFramebufferEXT", {Hex(GL_FRAMEBUFFER), first}),
                                         Call("glBindFramebufferEXT", {Hex(GL_DRAW_FRAMEBUFFER), second}),
                                         Call("glBindFramebufferEXT", {Hex(GL_FRAMEBUFFER), second})};
     }},
    {"PlainFramebuffer", [](SimGLControl& sim) { sim.RemoveExtension("GL_EXT_framebuffer_blit"); },
     [](CacheEnv& env) {
         // The list type is spelled out because it cannot be deduced from a mix of pointers and
         // nullptr.
         for (GLFrameBufferObject* pFramebuffer : std::initializer_list<GLFrameBufferObject*>{
                  &env.framebuffers[0], &env.framebuffers[0], &env.framebuffers[1], nullptr})
             EXPECT_TRUE(env.pHolder->BindFramebuffer(pFramebuffer, GL_FRAMEBUFFER));
     },
     [](const CacheEnv& env) {
         return std::vector<std::string>{
             Call("glBindFramebufferEXT", {Hex(GL_FRAMEBUFFER), std::to_string(env.framebuffers[0].m_nId)}),
             Call("glBindFramebufferEXT", {Hex(GL_FRAMEBUFFER), std::to_string(env.framebuffers[1].m_nId)}),
             Call("glBindFramebufferEXT", {Hex(GL_FRAMEBUFFER), "0"})};
     }},
    {"BufferTargets", NoConfiguration,
     [](CacheEnv& env) {
         // Five binds leave three calls: the first buffer, the change to the second, and the
         // second again on the other target.
         GLContextHolder& holder = *env.pHolder;
         EXPECT_TRUE(holder.BindBuffer(GL_ARRAY_BUFFER, &env.buffers[0]));
         EXPECT_TRUE(holder.BindBuffer(GL_ARRAY_BUFFER, &env.buffers[0]));
         EXPECT_TRUE(holder.BindBuffer(GL_ARRAY_BUFFER, &env.buffers[1]));
         EXPECT_TRUE(holder.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, &env.buffers[1]));
         EXPECT_TRUE(holder.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, &env.buffers[1]));
     },
     [](const CacheEnv& env) {
         const std::string second = std::to_string(env.buffers[1].m_nId);
         return std::vector<std::string>{
             Call("glBindBufferARB", {Hex(GL_ARRAY_BUFFER), std::to_string(env.buffers[0].m_nId)}),
             Call("glBindBufferARB", {Hex(GL_ARRAY_BUFFER), second}),
             Call("glBindBufferARB", {Hex(GL_ELEMENT_ARRAY_BUFFER), second})};
     }},
    {"Programs", NoConfiguration,
     [](CacheEnv& env) {
         // The repeated null at the end is a repeat like any other: name 0 is sent once.
         for (GLShader* pShader :
              std::initializer_list<GLShader*>{&env.shaders[0], &env.shaders[0], &env.shaders[1], nullptr, nullptr})
             EXPECT_TRUE(env.pHolder->UseShader(pShader));
     },
     [](const CacheEnv& env) {
         return std::vector<std::string>{Call("glUseProgramObjectARB", {std::to_string(env.shaders[0].m_nId)}),
                                         Call("glUseProgramObjectARB", {std::to_string(env.shaders[1].m_nId)}),
                                         Call("glUseProgramObjectARB", {"0"})};
     }},
};

// Holds the setup shared by the two parameterised suites, which need separate classes because
// their parameter types differ.
class HolderCacheFixture : public SimGLTest
{
protected:
    // Must run after the case has configured the driver and before the calls are cleared. It
    // returns void because the ASSERT macros leave the function with a plain return.
    void PrepareEnv(CacheEnv& env)
    {
        env.pHolder = &InitializedHolder();
        glGenTextures(kTextures, env.anTextures);
        // The program object function is an extension entry point and is called through this
        // table, while glGenTextures is called directly.
        const GLEntryPoints& gl = EntryPoints();
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(env.framebuffers[i].Create(env.pHolder, 64, 64, false));
            ASSERT_TRUE(env.buffers[i].Create(env.pHolder, GL_STATIC_DRAW, 256));
            ASSERT_TRUE(env.queries[i].Create(env.pHolder));
            // The cache only needs the program's name; building it is GLShader's business.
            env.shaders[i].m_nId = gl.glCreateProgramObjectARB();
            // Set by hand because the shader is not built through its own functions.
            env.shaders[i].m_pContext = env.pHolder;
        }
    }
};

class GLContextHolderCacheTest : public HolderCacheFixture, public ::testing::WithParamInterface<CacheCase>
{
};

class GLContextHolderCallLogTest : public HolderCacheFixture, public ::testing::WithParamInterface<CallLogCase>
{
};

// Runs one row of kCacheCases with logging off, so the counts contain no calls made only for
// checking.
TEST_P(GLContextHolderCacheTest, Case)
{
    const CacheCase& c = GetParam();
    // Has to come before PrepareEnv: once the holder is initialised, removing an extension would
    // be too late for it.
    c.configure(m_sim);
    CacheEnv env;
    PrepareEnv(env);
    // Drops the calls made while initialising the holder and creating the objects; without this
    // they would be counted as the case's own.
    m_sim.ClearCalls();
    c.run(env);
    for (const auto& call : c.calls)
        EXPECT_EQ(m_sim.CallCount(call.first), call.second) << call.first;
}

// The generator puts the case name in place of the index, as in
// LoggingOff/GLContextHolderCacheTest.Case/RepeatedTextureBindReachesGLOnce.
INSTANTIATE_TEST_SUITE_P(LoggingOff, GLContextHolderCacheTest, ::testing::ValuesIn(kCacheCases),
                         [](const ::testing::TestParamInfo<CacheCase>& info) { return info.param.pszName; });

TEST_P(GLContextHolderCallLogTest, Case)
{
    const CallLogCase& c = GetParam();
    c.configure(m_sim);
    CacheEnv env;
    PrepareEnv(env);
    m_sim.ClearCalls();
    c.run(env);
    // Compares order and arguments as well as number, which the counts of the other table cannot
    // show.
    EXPECT_EQ(m_sim.CallLog(), c.expected(env));
}

INSTANTIATE_TEST_SUITE_P(LoggingOff, GLContextHolderCallLogTest, ::testing::ValuesIn(kCallLogCases),
                         [](const ::testing::TestParamInfo<CallLogCase>& info) { return info.param.pszName; });

// Tests that need their own sequence of steps. Several switch logging on through a LogCapture,
// which lasts as long as that object lives.
class GLContextHolderStateTest : public SimGLTest
{
};

TEST_F(GLContextHolderStateTest, InvalidHolderRefusesWithoutGLCalls)
{
    // The holder cannot be initialised without this extension, which is how the invalid state is
    // reached.
    ASSERT_TRUE(m_sim.RemoveExtension("GL_ARB_fragment_program"));
    GLContextHolder holder;
    ASSERT_FALSE(InitializeHolder(holder));
    GLint nValue = 0;
    GLfloat fValue = 0;
    // Rows marked as slots go through IGLContext to reach the interface's version of the call. The
    // lambdas capture by reference, so they all act on the one invalid holder.
    const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
        {"GetIntegerv", [&] { return holder.GetIntegerv(GL_BLEND_SRC_RGB, &nValue, 0); }},
        {"GetFloatv", [&] { return holder.GetFloatv(GL_BLEND_COLOR, &fValue, 0); }},
        {"Enable", [&] { return holder.Enable(GL_BLEND); }},
        {"Disable", [&] { return holder.Disable(GL_BLEND); }},
        {"SetBlendColor", [&] { return holder.SetBlendColor(1, 1, 1, 1); }},
        {"SetBlendEquationSeparate", [&] { return holder.SetBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD); }},
        {"SetBlendFuncSeparate", [&] { return holder.SetBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO); }},
        {"UseShader slot", [&] { return static_cast<IGLContext&>(holder).UseShader(nullptr); }},
        {"BindBuffer slot", [&] { return static_cast<IGLContext&>(holder).BindBuffer(GL_ARRAY_BUFFER, nullptr); }},
        {"SetActiveTextureStage", [&] { return holder.SetActiveTextureStage(0); }},
        {"BindTexture", [&] { return holder.BindTexture(0, 7); }},
        {"BindFramebuffer", [&] { return holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER); }},
    };
    for (const auto& operation : operations)
    {
        // Cleared for each operation, so that the failed initialisation or an earlier row cannot
        // be blamed on this one.
        m_sim.ClearCalls();
        EXPECT_FALSE(operation.second()) << operation.first;
        EXPECT_TRUE(m_sim.CallLog().empty()) << operation.first;
    }
}

TEST_F(GLContextHolderStateTest, ValidHolderPassesEnableThrough)
{
    GLContextHolder& holder = InitializedHolder();
    m_sim.ClearCalls();
    EXPECT_TRUE(holder.Enable(GL_BLEND));
    EXPECT_TRUE(holder.Disable(GL_BLEND));
    EXPECT_TRUE(holder.Enable(GL_BLEND));
    EXPECT_EQ(m_sim.CallCount("glEnable"), 2) << "nothing is cached";
    EXPECT_EQ(m_sim.CallCount("glDisable"), 1);
}

TEST_F(GLContextHolderStateTest, StateDriftIsLoggedButNotRepaired)
{
    GLContextHolder& holder = InitializedHolder();
    GLint nSource = 0;
    GLfloat afColor[4] = {};
    // This read and the next fill the records while logging is off. Without them the first logged
    // read would simply fetch the changed state and find nothing to compare.
    ASSERT_TRUE(holder.GetIntegerv(GL_BLEND_SRC_RGB, &nSource, 0));
    ASSERT_TRUE(holder.GetFloatv(GL_BLEND_COLOR, afColor, 0));
    // Behind the holder's back.
    EntryPoints().glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ZERO, GL_ONE, GL_ZERO);
    // Only the first and third components differ from the recorded 0, which gives the two records
    // expected below.
    EntryPoints().glBlendColorEXT(0.5f, 0.0f, 0.25f, 0.0f);

    // From here on a cached read is also compared with what GL reports.
    LogCapture log;
    EXPECT_TRUE(holder.GetIntegerv(GL_BLEND_SRC_RGB, &nSource, 0));
    EXPECT_EQ(nSource, GL_ONE) << "the record keeps its value";
    // 770 is GL_SRC_ALPHA, the value now in GL, and 1 is GL_ONE, the recorded one.
    EXPECT_EQ(log.Count("ERROR: (770) == (1) // This is really bad news. It means that GL state was changed and we "
                        "didn't catch this moment."),
              1);
    EXPECT_TRUE(holder.GetFloatv(GL_BLEND_COLOR, afColor, 0));
    EXPECT_EQ(afColor[0], 0.0f);
    EXPECT_EQ(log.Count("ERROR: This is really bad news. It means that GL state was changed and we didn't catch this "
                        "moment."),
              2)
        << "one record per drifting component";
    const std::vector<std::string> lines = log.Lines("ERROR: (770) == (1) // This is really bad news. It means that GL "
                                                     "state was changed and we didn't catch this moment.");
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests that the line
    // begins with the severity.
    EXPECT_EQ(lines[0].rfind("WARNING:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("GLContextHolder::GetIntegerv(): Text"), std::string::npos) << lines[0];
}

TEST_F(GLContextHolderStateTest, FloatDriftBelowTheToleranceIsNotReported)
{
    GLContextHolder& holder = InitializedHolder();
    // The setter fills the float record, so no read is needed before the drift.
    ASSERT_TRUE(holder.SetBlendColor(0.5f, 0.5f, 0.5f, 0.5f));
    // Off by 0.00001 in one component, which counts as equal; the differences of 0.5 and 0.25 in
    // the test above did not.
    EntryPoints().glBlendColorEXT(0.50001f, 0.5f, 0.5f, 0.5f);
    LogCapture log;
    GLfloat afColor[4] = {};
    EXPECT_TRUE(holder.GetFloatv(GL_BLEND_COLOR, afColor, 0));
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(GLContextHolderStateTest, FramebufferDriftRecords)
{
    // Runs once with separate draw and read bindings and once with a single one.
    for (bool bSeparate : {true, false})
    {
        // Restores the driver at the start of each pass; the extension has to be removed after
        // this and before the holder is initialised.
        m_sim.Reset();
        if (!bSeparate)
            m_sim.RemoveExtension("GL_EXT_framebuffer_blit");
        GLContextHolder& holder = InitializedHolder();
        GLFrameBufferObject framebuffer;
        ASSERT_TRUE(framebuffer.Create(&holder, 16, 16, false));
        ASSERT_TRUE(holder.BindFramebuffer(&framebuffer, GL_FRAMEBUFFER));
        // Unbinds directly in GL, so the holder's record still names the framebuffer.
        EntryPoints().glBindFramebufferEXT(GL_FRAMEBUFFER, 0);

        // Declared after the framebuffer and therefore destroyed first, so logging has ended by
        // the time the framebuffer is destroyed.
        LogCapture log;
        m_sim.ClearCalls();
        EXPECT_TRUE(holder.BindFramebuffer(&framebuffer, GL_FRAMEBUFFER));
        EXPECT_EQ(m_sim.CallCount("glBindFramebufferEXT"), 0) << "drift is not repaired";
        // A wrong target is answered from the read record, or from the only one on a plain driver,
        // and that answer is checked for drift too.
        EXPECT_EQ(holder.GetFramebuffer(GL_TEXTURE_2D), &framebuffer);
        const std::string ours = std::to_string(framebuffer.m_nId);
        if (bSeparate)
        {
            EXPECT_EQ(log.Count("ERROR! DRAW FBO mismatch binded buffer 0, our buffer " + ours), 1);
            // Once from the bind, which checks both bindings, and once from the query with the
            // wrong target, which checks the read binding only.
            EXPECT_EQ(log.Count("ERROR! READ FBO mismatch binded buffer 0, our buffer " + ours), 2);
        }
        else
        {
            // The same two checks, bind and query, against the single record.
            EXPECT_EQ(log.Count("ERROR! FBO mismatch binded buffer 0, our buffer " + ours), 2);
        }
        // 3553 is GL_TEXTURE_2D, 0x0de1, in decimal.
        EXPECT_EQ(log.Count("Wrong FBO target 3553"), 1);
    }
}

TEST_F(GLContextHolderStateTest, BufferDriftAndWrongTargetRecords)
{
    GLContextHolder& holder = InitializedHolder();
    GLBuffer buffer;
    ASSERT_TRUE(buffer.Create(&holder, GL_STATIC_DRAW, 64));
    ASSERT_TRUE(buffer.Bind(GL_ARRAY_BUFFER));
    // Clears the binding in GL only; the holder keeps the buffer that was recorded when it was
    // bound.
    EntryPoints().glBindBufferARB(GL_ARRAY_BUFFER, 0);

    LogCapture log;
    EXPECT_EQ(holder.GetCurrentBuffer(GL_ARRAY_BUFFER), &buffer);
    EXPECT_EQ(log.Count("ERROR! Buffer mismatch binded buffer 0, our buffer " + std::to_string(buffer.m_nId)), 1);
    EXPECT_EQ(holder.GetCurrentBuffer(GL_TEXTURE_2D), nullptr);
    EXPECT_EQ(log.Count("Wrong Buffer target 3553"), 1);
    // One drift record and one for the wrong target; the second query adds no mismatch of its own.
    EXPECT_EQ(log.Texts().size(), 2u) << "a wrong target matches its answer of 0";
}

TEST_F(GLContextHolderStateTest, TextureRecordsWhileLogging)
{
    GLContextHolder& holder = InitializedHolder();
    LogCapture log;
    ASSERT_TRUE(holder.BindTexture(0, 5));
    ASSERT_TRUE(holder.BindTexture(3, 5));
    ASSERT_TRUE(holder.BindTexture(7, 5));
    // Each bind logs one record for every other stage that holds the same texture: none for stage
    // 0, one for stage 3 and two for stage 7. The binds still go through.
    EXPECT_EQ(log.Count("Texture already binded 5"), 3) << "stage 3 sees stage 0; stage 7 sees both";
    EXPECT_EQ(holder.GetActiveTextureId(3), 5u);

    EXPECT_TRUE(holder.BindTexture(20, 6));
    EXPECT_EQ(holder.GetActiveTextureId(20), 0u);
    // The bind and the query each log the failed condition together with its values, hence two of
    // both.
    EXPECT_EQ(log.Count("nStage < nMaxTextureStageCount"), 2);
    EXPECT_EQ(log.Count("nStage == 20 nMaxTextureStageCount = 16"), 2);
    const std::vector<std::string> lines = log.Lines("nStage == 20 nMaxTextureStageCount = 16");
    ASSERT_EQ(lines.size(), 2u);
    // A range record is logged as an error, while the drift record above is only a warning.
    EXPECT_EQ(lines[0].rfind("ERROR:", 0), 0u) << lines[0];
}

TEST_F(GLContextHolderStateTest, ErrorBracketWhileLogging)
{
    GLContextHolder& holder = InitializedHolder();
    GLint anValues[4] = {};
    {
        // The inner block limits the capture, so that the last read of the test runs with logging
        // off.
        LogCapture log;
        // An error left by earlier work is drained before, and not blamed on, the read.
        m_sim.QueueError(GL_INVALID_OPERATION);
        EXPECT_TRUE(holder.GetIntegerv(GL_BLEND_SRC_RGB, anValues, 0));
        // The code is printed in hexadecimal without a prefix: 502 is GL_INVALID_OPERATION.
        EXPECT_EQ(log.Count("ClearGLErrors glError = 502"), 1);
        // A read that GL refuses fails the call.
        EXPECT_FALSE(holder.GetIntegerv(0xFFFF, anValues, 0));
        // 500 is GL_INVALID_ENUM, raised because 0xFFFF names no state.
        EXPECT_EQ(log.Count("CheckGLErrors glError = 500"), 1);
    }
    // Removes the error reads made while logging, which would otherwise spoil the count of 0
    // below.
    m_sim.ClearCalls();
    // The same refused read now succeeds, so with logging off a true result does not prove that GL
    // accepted the name.
    EXPECT_TRUE(holder.GetIntegerv(0xFFFF, anValues, 0)) << "with logging off errors are not read";
    EXPECT_EQ(m_sim.CallCount("glGetError"), 0);
}
} // namespace
