// A host context's GL state on Mesa under Wine, saved before a plug-in works on it and restored
// afterwards: the host's real textures, framebuffers, program, buffers and matrices come back, and
// the plug-in's drawing in between shows that it ran on the known state (no program, identity
// matrices, no pixel buffer in the way of its read-back).
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "support/DriverFeatures.h"
#include "support/HostStateSnapshot.h"
#include "support/RealGLTest.h"

#include <vector>

namespace
{
constexpr GLsizei kSide = 32;
const GLfloat kScale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
const GLfloat kTranslate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1};

// The host's program paints green; under it the plug-in's red quad would come out green.
const char kHostVertexShader[] = "void main() { gl_Position = ftransform(); }";
const char kHostFragmentShader[] = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";

class HostStateRealTest : public RealGLTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealGLTest::SetUp());
        ASSERT_TRUE(InitializeHolder(true));
    }

    // Storage for the texture bound on the active unit.
    static void AllocateBoundTexture()
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    GLhandleARB CompileShader(GLenum type, const char* pszSource)
    {
        const GLhandleARB shader = m_holder.glCreateShaderObjectARB(type);
        m_holder.glShaderSourceARB(shader, 1, &pszSource, nullptr);
        m_holder.glCompileShaderARB(shader);
        GLint nCompiled = 0;
        m_holder.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &nCompiled);
        EXPECT_TRUE(nCompiled) << pszSource;
        return shader;
    }

    // Plain GL as a host would make it: textures on units 0 and 2 with unit 2 active and its texture
    // matrix pushed, separate draw and read framebuffers, a program, all four buffer targets, the
    // projection matrix mode with changed matrices, blending, an odd viewport and pixel store.
    void MakeHostState()
    {
        for (int nUnit : {0, 2})
        {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            m_holder.glActiveTextureARB(GL_TEXTURE0 + nUnit);
            glBindTexture(GL_TEXTURE_2D, texture);
            AllocateBoundTexture();
        }
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadMatrixf(kScale);

        GLuint anFramebuffers[2] = {};
        m_holder.glGenFramebuffersEXT(2, anFramebuffers);
        m_holder.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, anFramebuffers[0]);
        m_holder.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, anFramebuffers[1]);

        const GLhandleARB program = m_holder.glCreateProgramObjectARB();
        m_holder.glAttachObjectARB(program, CompileShader(GL_VERTEX_SHADER_ARB, kHostVertexShader));
        m_holder.glAttachObjectARB(program, CompileShader(GL_FRAGMENT_SHADER_ARB, kHostFragmentShader));
        m_holder.glLinkProgramARB(program);
        m_holder.glUseProgramObjectARB(program);

        for (GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
        {
            // Mesa with ARB_pixel_buffer_object taken out still binds pixel buffers, but cannot report
            // them, so no one could save them: a host binds them only where the driver has them.
            if ((target == GL_PIXEL_PACK_BUFFER || target == GL_PIXEL_UNPACK_BUFFER) && !DriverTakesPixelBuffers())
                continue;
            GLuint buffer = 0;
            m_holder.glGenBuffersARB(1, &buffer);
            m_holder.glBindBufferARB(target, buffer);
            m_holder.glBufferDataARB(target, 64, nullptr, GL_STATIC_DRAW);
        }

        glEnable(GL_BLEND);
        glViewport(1, 2, 10, 20);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 2);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(kTranslate);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(kScale);
    }
};

// Counts the pixels of a BGRA image that have the given colour.
int CountPixels(const std::vector<unsigned char>& pixels, unsigned char b, unsigned char g, unsigned char r)
{
    int nCount = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        nCount += pixels[i] == b && pixels[i + 1] == g && pixels[i + 2] == r;
    return nCount;
}

TEST_F(HostStateRealTest, HostBindingsSurviveAPlugInsWorkThatSeesTheKnownState)
{
    MakeHostState();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the host's own set-up";
    const GLStateValues host = ReadHostState(m_holder);

    m_holder.SaveHostState();
    EXPECT_EQ(ReadHostState(m_holder), KnownStateAfterSave(host));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The plug-in: a red quad over the middle half of its own blue target, then a read-back into
    // client memory. Only identity matrices put the quad there, only the fixed pipeline paints it
    // red, and only without a pack buffer do the pixels reach the vector.
    GLFrameBufferObject target;
    ASSERT_TRUE(target.Create(&m_holder, kSide, kSide, false));
    GLuint colour = 0;
    glGenTextures(1, &colour);
    ASSERT_TRUE(m_holder.BindTexture(m_holder.GetUnusedTextureStage(), colour));
    AllocateBoundTexture();
    ASSERT_TRUE(target.AttachTexture(colour, GL_COLOR_ATTACHMENT0));
    ASSERT_TRUE(m_holder.BindFramebuffer(&target, GL_FRAMEBUFFER));
    glViewport(0, 0, kSide, kSide);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    std::vector<unsigned char> pixels(kSide * kSide * 4, 0);
    glReadPixels(0, 0, kSide, kSide, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(CountPixels(pixels, 0, 0, 255), kSide * kSide / 4) << "red quad";
    EXPECT_EQ(CountPixels(pixels, 255, 0, 0), kSide * kSide * 3 / 4) << "blue around it";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    m_holder.RestoreHostState();
    EXPECT_EQ(ReadHostState(m_holder), host);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The plug-in's objects go with the host's state in place; the holder records none as bound,
    // so none is unbound over the host's bindings.
    EXPECT_TRUE(target.DeleteGLObject());
    glDeleteTextures(1, &colour);
    m_holder.ForgetTexture(colour);
    EXPECT_EQ(ReadHostState(m_holder), host);
}
} // namespace
