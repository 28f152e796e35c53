// A host context's GL state saved before a plug-in works on it and restored afterwards, on the
// simulated driver: a table of host states, each carried through two uses with plug-in work in
// between; the order of the calls; the holders that must leave the state alone; the error check.
#include "support/SimGLTest.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "support/HostStateSnapshot.h"
#include "support/LogCapture.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
const GLfloat kScale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
const GLfloat kTranslate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};

const GLenum kBufferTargets[] = {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER,
                                 GL_PIXEL_UNPACK_BUFFER};

// Host set-ups: plain GL calls through entry points of the host's context.
void BindTexturesOnSeveralUnits(const ARBHelper& gl)
{
    // Unit 9 lies beyond the driver's 8 texture coordinates: it has no texture matrix.
    for (int nUnit : {0, 3, 9})
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        gl.glActiveTextureARB(GL_TEXTURE0 + nUnit);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    gl.glActiveTextureARB(GL_TEXTURE3);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadMatrixf(kScale);
    gl.glActiveTextureARB(GL_TEXTURE5);
}

void BindDrawAndReadFramebuffers(const ARBHelper& gl)
{
    GLuint anFramebuffers[2] = {};
    gl.glGenFramebuffersEXT(2, anFramebuffers);
    gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, anFramebuffers[0]);
    gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, anFramebuffers[1]);
    glMatrixMode(GL_PROJECTION);
}

void BindOneFramebuffer(const ARBHelper& gl)
{
    GLuint framebuffer = 0;
    gl.glGenFramebuffersEXT(1, &framebuffer);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER, framebuffer);
}

void UseProgramAndBuffers(const ARBHelper& gl)
{
    const GLhandleARB program = gl.glCreateProgramObjectARB();
    gl.glLinkProgramARB(program);
    gl.glUseProgramObjectARB(program);
    for (GLenum target : kBufferTargets)
    {
        if (!gl.m_bPixelBufferObject && (target == GL_PIXEL_PACK_BUFFER || target == GL_PIXEL_UNPACK_BUFFER))
            continue;
        GLuint buffer = 0;
        gl.glGenBuffersARB(1, &buffer);
        gl.glBindBufferARB(target, buffer);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glMatrixMode(GL_PROJECTION);
}

void PushStacksAndChangeAttributes(const ARBHelper&)
{
    glEnable(GL_BLEND);
    glViewport(3, 4, 50, 60);
    glPushAttrib(GL_VIEWPORT_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(kTranslate);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(kScale);
    glMatrixMode(GL_TEXTURE);
}

struct HostCase
{
    const char* pszName;
    // Takes a feature from the driver before the holder is made; null for none.
    bool (*removeFeature)(const SimGLControl& sim);
    std::vector<std::function<void(const ARBHelper&)>> setUps;
};

void PrintTo(const HostCase& c, std::ostream* pStream)
{
    *pStream << c.pszName;
}

const HostCase kHostCases[] = {
    {"TexturesOnSeveralUnitsAnotherUnitActive", nullptr, {BindTexturesOnSeveralUnits}},
    {"SeparateDrawAndReadFramebuffers", nullptr, {BindDrawAndReadFramebuffers}},
    {"OneFramebufferWithoutSeparateBinding",
     [](const SimGLControl& sim) { return sim.RemoveExtension("GL_EXT_framebuffer_blit"); },
     {BindOneFramebuffer}},
    {"ProgramAllFourBuffersAndPixelStore", nullptr, {UseProgramAndBuffers}},
    {"StacksAlreadyPushedAndAttributesChanged", nullptr, {PushStacksAndChangeAttributes}},
    {"EverythingWithoutPixelBufferObjects",
     [](const SimGLControl& sim) { return sim.RemovePixelBuffers(); },
     {BindTexturesOnSeveralUnits, BindDrawAndReadFramebuffers, UseProgramAndBuffers, PushStacksAndChangeAttributes}},
};

// The plug-in's objects, made in its first use and bound again in every use.
struct PlugInObjects
{
    GLuint texture = 0;
    GLBuffer buffer;
    GLFrameBufferObject framebuffer;
    GLShader shader;
};

class HostStateTest : public SimGLTest
{
protected:
    // The record after a save agrees with the known state: it holds nothing, so binding nothing
    // anywhere makes no GL call.
    void ExpectRecordOfTheKnownState(GLContextHolder& holder)
    {
        EXPECT_EQ(holder.GetActiveTextureStage(), 0);
        for (int nStage = 0; nStage < holder.GetMaxTextureStageCount(); ++nStage)
            EXPECT_EQ(holder.GetActiveTextureId(nStage), 0u) << "stage " << nStage;
        ExpectNoWrapperRecorded(holder);
        m_sim.ClearCalls();
        EXPECT_TRUE(holder.SetActiveTextureStage(0));
        for (int nStage = 0; nStage < holder.GetMaxTextureStageCount(); ++nStage)
            EXPECT_TRUE(holder.BindTexture(nStage, 0));
        EXPECT_TRUE(holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER));
        EXPECT_TRUE(holder.UseShader(static_cast<GLShader*>(nullptr)));
        for (GLenum target : kBufferTargets)
            holder.BindBuffer(target, static_cast<GLBuffer*>(nullptr));
        EXPECT_EQ(m_sim.CallLog(), std::vector<std::string>());
    }

    static void ExpectNoWrapperRecorded(GLContextHolder& holder)
    {
        EXPECT_EQ(holder.GetFramebuffer(GL_DRAW_FRAMEBUFFER), nullptr);
        EXPECT_EQ(holder.GetFramebuffer(GL_READ_FRAMEBUFFER), nullptr);
        EXPECT_EQ(holder.GetCurrentShader(), nullptr);
        for (GLenum target : kBufferTargets)
            EXPECT_EQ(holder.GetCurrentBuffer(target), nullptr) << target;
    }

    // Binds through the holder on the state it was given: every bind must reach GL. Then changes
    // attribute state and matrices, and leaves it all so for the restore to undo.
    void DoPlugInWork(GLContextHolder& holder, PlugInObjects& objects)
    {
        if (objects.texture == 0)
        {
            glGenTextures(1, &objects.texture);
            ASSERT_TRUE(objects.buffer.Create(&holder, GL_STATIC_DRAW, 64));
            ASSERT_TRUE(objects.framebuffer.Create(&holder, 16, 16, false));
            objects.shader.m_nId = holder.glCreateProgramObjectARB();
            objects.shader.m_pContext = &holder;
            holder.glLinkProgramARB(objects.shader.m_nId);
        }
        m_sim.ClearCalls();
        EXPECT_TRUE(holder.BindTexture(2, objects.texture));
        EXPECT_TRUE(objects.buffer.Bind(GL_ARRAY_BUFFER));
        EXPECT_TRUE(holder.BindFramebuffer(&objects.framebuffer, GL_FRAMEBUFFER));
        EXPECT_TRUE(holder.UseShader(&objects.shader));
        for (const char* pszCall :
             {"glBindTexture", "glBindBufferARB", "glBindFramebufferEXT", "glUseProgramObjectARB"})
            EXPECT_EQ(m_sim.CallCount(pszCall), 1) << pszCall;
        EXPECT_EQ(ReadInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(objects.texture));
        EXPECT_EQ(ReadInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(objects.buffer.m_nId));
        EXPECT_EQ(ReadInteger(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(objects.framebuffer.m_nId));

        glDisable(GL_BLEND);
        glViewport(0, 0, 8, 8);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(kScale);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(kTranslate);
    }

    static void DeletePlugInObjects(GLContextHolder& holder, PlugInObjects& objects)
    {
        EXPECT_TRUE(objects.buffer.DeleteGLObject());
        EXPECT_TRUE(objects.framebuffer.DeleteGLObject());
        EXPECT_TRUE(objects.shader.DeleteGLObject());
        glDeleteTextures(1, &objects.texture);
        holder.ForgetTexture(objects.texture);
    }

    static GLint ReadInteger(GLenum name)
    {
        GLint nValue = -1;
        glGetIntegerv(name, &nValue);
        return nValue;
    }
};

class HostStateCaseTest : public HostStateTest, public ::testing::WithParamInterface<HostCase>
{
};

TEST_P(HostStateCaseTest, TwoUsesStartFromTheKnownStateAndGiveTheHostItsStateBack)
{
    const HostCase& c = GetParam();
    if (c.removeFeature)
    {
        ASSERT_TRUE(c.removeFeature(m_sim));
    }
    GLContextHolder& holder = InitializedHolder(true);
    for (const auto& setUp : c.setUps)
        setUp(holder);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the host's own set-up";
    const GLStateValues host = ReadHostState(holder);

    PlugInObjects objects;
    for (int nUse = 1; nUse <= 2; ++nUse)
    {
        SCOPED_TRACE("use " + std::to_string(nUse));
        holder.SaveHostState();
        EXPECT_EQ(ReadHostState(holder), KnownStateAfterSave(host));
        ExpectRecordOfTheKnownState(holder);
        DoPlugInWork(holder, objects);
        holder.RestoreHostState();
        EXPECT_EQ(ReadHostState(holder), host);
        ExpectNoWrapperRecorded(holder);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no error left for the host to find";
    }
    // The last use's clean-up runs on the host's state; nothing recorded may be unbound over it.
    DeletePlugInObjects(holder, objects);
    EXPECT_EQ(ReadHostState(holder), host);
}

INSTANTIATE_TEST_SUITE_P(HostStates, HostStateCaseTest, ::testing::ValuesIn(kHostCases),
                         [](const ::testing::TestParamInfo<HostCase>& info) { return info.param.pszName; });

// Two stages, the first with a texture matrix: every read comes before the reset it saves from,
// the attribute stack is pushed first and popped after the rebinds, and the matrix mode the host
// had is set last.
TEST_F(HostStateTest, CallsComeInTheOrderThatKeepsTheHostsValues)
{
    ASSERT_TRUE(m_sim.SetLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 2));
    ASSERT_TRUE(m_sim.SetLimit(GL_MAX_TEXTURE_COORDS, 1));
    GLContextHolder& holder = InitializedHolder(true);
    ASSERT_EQ(holder.GetMaxTextureStageCount(), 2);
    GLuint anTextures[2] = {};
    glGenTextures(2, anTextures);
    for (int nUnit = 0; nUnit < 2; ++nUnit)
    {
        holder.glActiveTextureARB(GL_TEXTURE0 + nUnit);
        glBindTexture(GL_TEXTURE_2D, anTextures[nUnit]);
    }
    BindDrawAndReadFramebuffers(holder);
    UseProgramAndBuffers(holder);
    const std::string draw = std::to_string(ReadInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    const std::string read = std::to_string(ReadInteger(GL_READ_FRAMEBUFFER_BINDING));
    const std::string program = std::to_string(ReadInteger(GL_CURRENT_PROGRAM));
    std::vector<std::string> buffers;
    for (GLenum binding : {GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_PIXEL_PACK_BUFFER_BINDING,
                           GL_PIXEL_UNPACK_BUFFER_BINDING})
        buffers.push_back(std::to_string(ReadInteger(binding)));

    m_sim.ClearCalls();
    holder.SaveHostState();
    const std::vector<std::string> save = {
        "wglGetCurrentContext()",
        "glPushAttrib(0xfffff)",
        // The client pixel-store state, pack then unpack: each read, and set to GL's default where the
        // host's differs.
        "glGetIntegerv(0x0d05, ptr)",
        "glPixelStorei(0x0d05, 4)",
        "glGetIntegerv(0x0d02, ptr)",
        "glGetIntegerv(0x0d03, ptr)",
        "glGetIntegerv(0x0d04, ptr)",
        "glGetIntegerv(0x0d00, ptr)",
        "glGetIntegerv(0x0d01, ptr)",
        "glGetIntegerv(0x0cf5, ptr)",
        "glPixelStorei(0x0cf5, 4)",
        "glGetIntegerv(0x0cf2, ptr)",
        "glPixelStorei(0x0cf2, 0)",
        "glGetIntegerv(0x0cf3, ptr)",
        "glGetIntegerv(0x0cf4, ptr)",
        "glGetIntegerv(0x0cf0, ptr)",
        "glGetIntegerv(0x0cf1, ptr)",
        "glGetIntegerv(0x0ba0, ptr)", // GL_MATRIX_MODE
        "glGetIntegerv(0x0d39, ptr)", // GL_MAX_TEXTURE_STACK_DEPTH
        "glMatrixMode(0x1702)",
        "glGetIntegerv(0x8871, ptr)", // GL_MAX_TEXTURE_COORDS
        "glGetIntegerv(0x84e0, ptr)", // GL_ACTIVE_TEXTURE
        "glActiveTextureARB(0x84c0)",
        "glGetIntegerv(0x8069, ptr)", // GL_TEXTURE_BINDING_2D
        "glPushMatrix()",
        "glLoadIdentity()",
        "glBindTexture(0x0de1, 0)",
        "glActiveTextureARB(0x84c1)",
        "glGetIntegerv(0x8069, ptr)",
        "glBindTexture(0x0de1, 0)",
        "glActiveTextureARB(0x84c0)",
        "glGetIntegerv(0x8ca6, ptr)", // GL_DRAW_FRAMEBUFFER_BINDING
        "glGetIntegerv(0x8caa, ptr)", // GL_READ_FRAMEBUFFER_BINDING
        "glBindFramebufferEXT(0x8ca9, 0)",
        "glBindFramebufferEXT(0x8ca8, 0)",
        "glGetIntegerv(0x8b8d, ptr)", // GL_CURRENT_PROGRAM
        "glUseProgramObjectARB(0)",
        "glGetIntegerv(0x8894, ptr)",
        "glGetIntegerv(0x8895, ptr)",
        "glGetIntegerv(0x88ed, ptr)",
        "glGetIntegerv(0x88ef, ptr)",
        "glBindBufferARB(0x8892, 0)",
        "glBindBufferARB(0x8893, 0)",
        "glBindBufferARB(0x88eb, 0)",
        "glBindBufferARB(0x88ec, 0)",
        "glMatrixMode(0x1700)",
        "glPushMatrix()",
        "glLoadIdentity()",
        "glMatrixMode(0x1701)",
        "glPushMatrix()",
        "glLoadIdentity()",
        "glMatrixMode(0x1701)", // the host's
    };
    EXPECT_EQ(m_sim.CallLog(), save);

    m_sim.ClearCalls();
    holder.RestoreHostState();
    const std::vector<std::string> restore = {
        "wglGetCurrentContext()",
        "glGetIntegerv(0x0d39, ptr)",
        "glMatrixMode(0x1702)",
        "glGetIntegerv(0x8871, ptr)",
        "glActiveTextureARB(0x84c0)",
        "glBindTexture(0x0de1, " + std::to_string(anTextures[0]) + ")",
        "glPopMatrix()",
        "glActiveTextureARB(0x84c1)",
        "glBindTexture(0x0de1, " + std::to_string(anTextures[1]) + ")",
        "glActiveTextureARB(0x84c1)", // the host's active unit
        "glBindFramebufferEXT(0x8ca9, " + draw + ")",
        "glBindFramebufferEXT(0x8ca8, " + read + ")",
        "glUseProgramObjectARB(" + program + ")",
        "glBindBufferARB(0x8892, " + buffers[0] + ")",
        "glBindBufferARB(0x8893, " + buffers[1] + ")",
        "glBindBufferARB(0x88eb, " + buffers[2] + ")",
        "glBindBufferARB(0x88ec, " + buffers[3] + ")",
        "glPixelStorei(0x0cf5, 1)", // the host's unpack alignment, row length and pack alignment
        "glPixelStorei(0x0cf2, 7)",
        "glPixelStorei(0x0d05, 2)",
        "glPopAttrib()",
        "glMatrixMode(0x1700)",
        "glPopMatrix()",
        "glMatrixMode(0x1701)",
        "glPopMatrix()",
        "glMatrixMode(0x1701)",
    };
    EXPECT_EQ(m_sim.CallLog(), restore);
}

// GetExternalContext saves also after it failed to make the context current or to initialise the
// holder; neither case may touch GL.
TEST_F(HostStateTest, HolderThatFailedItsValidityTestLeavesGLAlone)
{
    // Without the entry point the holder's table has a null glBindFramebufferEXT.
    m_sim.HideEntryPoint("glBindFramebufferEXT");
    GLContextHolder holder;
    ASSERT_FALSE(InitializeHolder(holder, true));
    m_sim.ClearCalls();
    holder.SaveHostState();
    holder.RestoreHostState();
    EXPECT_EQ(m_sim.CallLog(), std::vector<std::string>());
}

// A context the manager made holds only the plug-ins' state: it has nothing of a host's to save, and
// its record of what is bound stays.
TEST_F(HostStateTest, MadeContextsHolderHasNoHostStateToSave)
{
    GLContextHolder& holder = InitializedHolder(false);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ASSERT_TRUE(holder.BindTexture(1, texture));
    m_sim.ClearCalls();
    holder.SaveHostState();
    holder.RestoreHostState();
    EXPECT_EQ(m_sim.CallLog(), std::vector<std::string>());
    EXPECT_EQ(holder.GetActiveTextureId(1), texture);
    EXPECT_EQ(holder.GetActiveTextureStage(), 1);
}

TEST_F(HostStateTest, HolderWhoseContextIsNotCurrentLeavesTheCurrentOneAlone)
{
    GLContextHolder& holder = InitializedHolder(true);
    const HGLRC hOther = MakeCurrentContext();
    ASSERT_EQ(wglGetCurrentContext(), hOther);
    m_sim.ClearCalls();
    holder.SaveHostState();
    holder.RestoreHostState();
    EXPECT_EQ(m_sim.CallLog(), std::vector<std::string>(2, "wglGetCurrentContext()"));
}

TEST_F(HostStateTest, ErrorsAreDrainedOnlyWhileLogging)
{
    GLContextHolder& holder = InitializedHolder(true);
    m_sim.ClearCalls();
    holder.SaveHostState();
    holder.RestoreHostState();
    EXPECT_EQ(m_sim.CallCount("glGetError"), 0);

    LogCapture log;
    m_sim.QueueError(GL_INVALID_VALUE);
    holder.SaveHostState();
    EXPECT_EQ(log.Count("CheckGLErrors glError = 501"), 1);
    m_sim.QueueError(GL_INVALID_VALUE);
    holder.RestoreHostState();
    EXPECT_EQ(log.Count("CheckGLErrors glError = 501"), 2);
}
} // namespace
