// A host context lent to the resource manager on Mesa under Wine: the host binds objects of its own,
// registers its context, and a plug-in draws into a texture of its own through the holder it gets;
// once the plug-in has released and finished, every binding of the host is back and the thread has
// the context it had before, whether the host's context was current there or not.
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/window/InvisibleWindow.h"
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"
#include "support/DriverFeatures.h"
#include "support/HostStateSnapshot.h"
#include "support/RealGLTest.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr GLsizei kSide = 16;
const GLfloat kScale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
constexpr GLuint kBlue = 0xFF0000FFu;
constexpr GLuint kRed = 0xFFFF0000u;

class ExternalContextRealTest : public RealGLTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealGLTest::SetUp());
        // The holder is the host's own view of its context: entry points to bind with, and the state
        // to compare.
        ASSERT_TRUE(InitializeHolder(true));
        m_warden.AddRef();
    }

    GLContext HostContext() const { return m_holder.GetGLContext(); }

    // Textures on units 0 and 2 with unit 2's matrix changed, separate draw and read framebuffers, a
    // program, a buffer on every target, the projection matrix changed and blending on.
    void BindHostObjects()
    {
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE2})
        {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            m_holder.glActiveTextureARB(unit);
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(kScale);
        GLuint anFramebuffers[2] = {};
        m_holder.glGenFramebuffersEXT(2, anFramebuffers);
        m_holder.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, anFramebuffers[0]);
        m_holder.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, anFramebuffers[1]);
        m_holder.glUseProgramObjectARB(LinkedProgram());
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
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(kScale);
        glEnable(GL_BLEND);
    }

    // A program that paints green: under it the plug-in's red quad would come out green.
    GLhandleARB LinkedProgram()
    {
        const GLhandleARB program = m_holder.glCreateProgramObjectARB();
        const struct
        {
            GLenum type;
            const char* pszSource;
        } shaders[] = {
            {GL_VERTEX_SHADER_ARB, "void main() { gl_Position = ftransform(); }"},
            {GL_FRAGMENT_SHADER_ARB, "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }"},
        };
        for (const auto& shader : shaders)
        {
            const GLhandleARB object = m_holder.glCreateShaderObjectARB(shader.type);
            const char* pszSource = shader.pszSource;
            m_holder.glShaderSourceARB(object, 1, &pszSource, nullptr);
            m_holder.glCompileShaderARB(object);
            m_holder.glAttachObjectARB(program, object);
        }
        m_holder.glLinkProgramARB(program);
        GLint nLinked = 0;
        m_holder.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &nLinked);
        EXPECT_TRUE(nLinked);
        return program;
    }

    InvisibleWindow m_invisibleWindow;
    ResourceWarden m_warden{m_invisibleWindow};
};

// The plug-in's work: a red quad over the middle of its blue texture, through the holder's bindings,
// and the texture read back. The quad lands there only with identity matrices and the fixed pipeline.
std::vector<GLuint> DrawIntoTexture(GLContextHolder* pHolder)
{
    GLuint colour = 0;
    glGenTextures(1, &colour);
    EXPECT_TRUE(pHolder->BindTexture(pHolder->GetUnusedTextureStage(), colour));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLFrameBufferObject target;
    EXPECT_TRUE(target.Create(pHolder, kSide, kSide, false));
    EXPECT_TRUE(target.AttachTexture(colour, GL_COLOR_ATTACHMENT0));
    EXPECT_TRUE(pHolder->BindFramebuffer(&target, GL_FRAMEBUFFER));

    glViewport(0, 0, kSide, kSide);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);

    std::vector<GLuint> pixels(kSide * kSide, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_TRUE(target.DeleteGLObject());
    glDeleteTextures(1, &colour);
    pHolder->ForgetTexture(colour);
    return pixels;
}

TEST_F(ExternalContextRealTest, HostBindingsAreAllBackAfterAPlugInDrewThroughTheHostContext)
{
    BindHostObjects();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the host's own set-up";
    const GLStateValues hostState = ReadHostState(m_holder);

    for (const bool bHostCurrent : {true, false})
    {
        const HGLRC hBefore = bHostCurrent ? HostContext().GetRC() : nullptr;
        ASSERT_TRUE(wglMakeCurrent(bHostCurrent ? m_window.DeviceContext() : nullptr, hBefore));

        ASSERT_TRUE(m_warden.StartUsingExternalContext(HostContext())) << bHostCurrent;
        IGLContext* pContext = m_warden.GetExternalContext(HostContext());
        ASSERT_NE(pContext, nullptr) << bHostCurrent;
        ASSERT_EQ(wglGetCurrentContext(), HostContext().GetRC()) << bHostCurrent;
        const std::vector<GLuint> pixels = DrawIntoTexture(static_cast<GLContextHolder*>(pContext));
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kRed), kSide * kSide / 4) << bHostCurrent;
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kBlue), kSide * kSide * 3 / 4) << bHostCurrent;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << bHostCurrent;

        m_warden.ReleaseExternalContext(pContext);
        EXPECT_TRUE(m_warden.FinishUsingExternalContext(HostContext())) << bHostCurrent;
        EXPECT_EQ(m_warden.GetExternalUseCount(HostContext()), -1) << bHostCurrent;
        EXPECT_EQ(wglGetCurrentContext(), hBefore) << bHostCurrent;

        ASSERT_TRUE(wglMakeCurrent(m_window.DeviceContext(), HostContext().GetRC()));
        EXPECT_EQ(ReadHostState(m_holder), hostState) << bHostCurrent;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << bHostCurrent;
    }
}
// The host changes its blend state between two uses of its context: each use reads the host's values
// of the moment, not what an earlier use cached.
TEST_F(ExternalContextRealTest, EachUseReadsTheBlendStateTheHostLeft)
{
    ASSERT_TRUE(m_warden.StartUsingExternalContext(HostContext()));
    const struct
    {
        GLenum source;
        GLenum destination;
        GLfloat fRed;
    } kHostStates[] = {{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0.25f}, {GL_ONE, GL_ZERO, 0.75f}};
    for (const auto& host : kHostStates)
    {
        glBlendFunc(host.source, host.destination);
        m_holder.glBlendColorEXT(host.fRed, 0.0f, 0.0f, 1.0f);
        IGLContext* pContext = m_warden.GetExternalContext(HostContext());
        ASSERT_NE(pContext, nullptr);
        GLint nSource = 0;
        GLint nDestination = 0;
        GLfloat afColor[4] = {};
        EXPECT_TRUE(pContext->GetIntegerv(GL_BLEND_SRC_RGB, &nSource, 0));
        EXPECT_TRUE(pContext->GetIntegerv(GL_BLEND_DST_RGB, &nDestination, 0));
        EXPECT_TRUE(pContext->GetFloatv(GL_BLEND_COLOR, afColor, 0));
        EXPECT_EQ(nSource, static_cast<GLint>(host.source));
        EXPECT_EQ(nDestination, static_cast<GLint>(host.destination));
        EXPECT_EQ(afColor[0], host.fRed);
        m_warden.ReleaseExternalContext(pContext);
    }
    EXPECT_TRUE(m_warden.FinishUsingExternalContext(HostContext()));
}
} // namespace
