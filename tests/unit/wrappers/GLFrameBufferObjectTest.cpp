// GLFrameBufferObject and GLRenderBufferImage on the simulated driver: creation leaving the holder's
// bindings as they were, attachments and the GL calls they cost, completeness while logging, render
// buffer storage and size, and what deletion leaves in the holder.
#include "WrapperTest.h"

#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "support/LogCapture.h"

#include <functional>

namespace
{
// Fixture with two 32 by 32 textures and one framebuffer of the same size that starts without
// attachments. The base class supplies the simulated driver and the holder that creation goes
// through.
class GLFrameBufferObjectTest : public WrapperTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up returns from that function alone; the wrapper stops
        // here too, before m_pHolder is used.
        ASSERT_NO_FATAL_FAILURE(WrapperTest::SetUp());
        glGenTextures(2, m_anTextures);
        for (GLuint texture : m_anTextures)
        {
            glBindTexture(GL_TEXTURE_2D, texture);
            // Gives the texture storage without uploading pixels; a texture without an image would
            // leave a framebuffer incomplete.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        }
        // The textures were bound by direct GL calls that the holder did not see, so GL is put
        // back to no texture to agree with the holder's record.
        glBindTexture(GL_TEXTURE_2D, 0);
        ASSERT_TRUE(m_framebuffer.Create(m_pHolder, 32, 32, false));
    }

    GLint GLBinding(GLenum name) const
    {
        // Starts at a value that is no object name, so an unanswered query differs from a binding
        // of 0.
        GLint nValue = -1;
        glGetIntegerv(name, &nValue);
        return nValue;
    }

    GLuint m_anTextures[2] = {};
    GLFrameBufferObject m_framebuffer;
};

TEST_F(GLFrameBufferObjectTest, CreateLeavesTheHolderAsItWas)
{
    for (bool bFloat : {false, true})
    {
        GLFrameBufferObject previous;
        ASSERT_TRUE(previous.Create(m_pHolder, 8, 8, false));
        ASSERT_TRUE(m_pHolder->BindTexture(-1, m_anTextures[0]));
        ASSERT_TRUE(m_pHolder->BindFramebuffer(&previous, GL_FRAMEBUFFER));
        // Counted before creation, so a texture that Create makes for its own set-up must be gone
        // again when the count is compared.
        const int nTextures = m_sim.LiveObjects(SimGLObject::Textures);

        GLFrameBufferObject framebuffer;
        ASSERT_TRUE(framebuffer.Create(m_pHolder, 640, 480, bFloat));
        EXPECT_NE(framebuffer.m_nId, 0u);
        EXPECT_EQ(framebuffer.GetWidth(), 640);
        EXPECT_EQ(framebuffer.GetHeight(), 480);
        EXPECT_EQ(framebuffer.IsFloat(), bFloat);
        EXPECT_EQ(framebuffer.GetAttachmentType(GL_COLOR_ATTACHMENT0), 0u);
        EXPECT_EQ(framebuffer.GetBoundTarget(), 0u);

        EXPECT_EQ(m_pHolder->GetActiveTextureId(-1), m_anTextures[0]);
        EXPECT_EQ(GLBinding(GL_TEXTURE_BINDING_2D), static_cast<GLint>(m_anTextures[0]));
        // GL_FRAMEBUFFER stands for the read and draw targets together, so each is checked in GL;
        // restoring one alone would redirect later drawing or copies.
        EXPECT_EQ(m_pHolder->GetFramebuffer(GL_READ_FRAMEBUFFER), &previous);
        EXPECT_EQ(GLBinding(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(previous.m_nId));
        EXPECT_EQ(GLBinding(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(previous.m_nId));
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), nTextures) << "the set-up texture is gone";

        ASSERT_TRUE(m_pHolder->BindFramebuffer(nullptr, GL_FRAMEBUFFER));
        EXPECT_TRUE(framebuffer.DeleteGLObject());
        EXPECT_TRUE(previous.DeleteGLObject());
    }
    GLFrameBufferObject orphan;
    EXPECT_FALSE(orphan.Create(nullptr, 8, 8, false));
    // The flag tells that creation was attempted, not that it succeeded.
    EXPECT_TRUE(orphan.m_bCreated);
}

TEST_F(GLFrameBufferObjectTest, AttachingWhatIsAttachedMakesNoCall)
{
    m_sim.ClearCalls();
    EXPECT_TRUE(m_framebuffer.AttachTexture(m_anTextures[0], GL_COLOR_ATTACHMENT0));
    EXPECT_TRUE(m_framebuffer.AttachTexture(m_anTextures[0], GL_COLOR_ATTACHMENT0));
    EXPECT_EQ(m_sim.CallCount("glFramebufferTexture2DEXT"), 1);
    EXPECT_EQ(m_framebuffer.GetColorTexture(), m_anTextures[0]);
    EXPECT_EQ(m_framebuffer.GetAttachmentType(GL_COLOR_ATTACHMENT0), static_cast<GLenum>(GL_TEXTURE_2D));

    // Texture 0 detaches: the colour texture and the attachment type both go back to 0.
    EXPECT_TRUE(m_framebuffer.AttachTexture(0, GL_COLOR_ATTACHMENT0));
    EXPECT_EQ(m_framebuffer.GetColorTexture(), 0u);
    EXPECT_EQ(m_framebuffer.GetAttachmentType(GL_COLOR_ATTACHMENT0), 0u);

    m_sim.ClearCalls();
    // This render buffer was never created and has no name to attach. The call still returns true,
    // because its result reports GL errors alone; whether something is attached has to be asked
    // through GetAttachmentType.
    GLRenderBufferImage stencil;
    EXPECT_TRUE(m_framebuffer.AttachRenderBuffer(&stencil, GL_STENCIL_ATTACHMENT)) << "CheckErrors' verdict";
    EXPECT_TRUE(m_sim.CallLog().empty());
    EXPECT_EQ(m_framebuffer.GetAttachmentType(GL_STENCIL_ATTACHMENT), 0u);
}

TEST_F(GLFrameBufferObjectTest, AttachingToAnUnboundFramebufferKeepsTheHolderBinding)
{
    GLFrameBufferObject other;
    ASSERT_TRUE(other.Create(m_pHolder, 32, 32, false));
    ASSERT_TRUE(m_pHolder->BindFramebuffer(&other, GL_DRAW_FRAMEBUFFER));

    GLRenderBufferImage depth;
    // Matches the colour texture's 32 by 32 and has no multisampling, so the two attachments can
    // form a complete framebuffer together.
    ASSERT_TRUE(depth.Create(m_pHolder, GL_DEPTH_COMPONENT24, 32, 32, 0));
    // GL attaches to whatever framebuffer is bound, so an unbound one has to be bound for the call
    // and the holder's draw framebuffer put back afterwards.
    ASSERT_TRUE(m_framebuffer.AttachTexture(m_anTextures[1], GL_COLOR_ATTACHMENT0));
    ASSERT_TRUE(m_framebuffer.AttachRenderBuffer(&depth, GL_DEPTH_ATTACHMENT));
    EXPECT_EQ(m_pHolder->GetFramebuffer(GL_DRAW_FRAMEBUFFER), &other);
    EXPECT_EQ(GLBinding(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(other.m_nId));
    EXPECT_EQ(m_framebuffer.GetAttachedRenderBuffer(GL_DEPTH_ATTACHMENT), &depth);
    EXPECT_EQ(m_framebuffer.GetAttachedRenderBuffer(GL_COLOR_ATTACHMENT0), nullptr);

    // The attachments reached the framebuffer itself, not the one that was bound.
    ASSERT_TRUE(m_pHolder->BindFramebuffer(&m_framebuffer, GL_FRAMEBUFFER));
    // When both targets hold the framebuffer, the draw target is the one reported.
    EXPECT_EQ(m_framebuffer.GetBoundTarget(), static_cast<GLenum>(GL_DRAW_FRAMEBUFFER));
    {
        LogCapture log;
        EXPECT_TRUE(m_framebuffer.CheckCompleatness());
        EXPECT_TRUE(log.Texts().empty());
    }

    // Bound as the read framebuffer only, the change goes to the read target directly.
    ASSERT_TRUE(m_pHolder->BindFramebuffer(&other, GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(m_framebuffer.GetBoundTarget(), static_cast<GLenum>(GL_READ_FRAMEBUFFER));
    m_sim.ClearCalls();
    ASSERT_TRUE(m_framebuffer.AttachTexture(m_anTextures[0], GL_COLOR_ATTACHMENT0));
    EXPECT_EQ(m_sim.CallCount("glBindFramebufferEXT"), 0);
    // The arguments are the read target, colour attachment 0, the 2D texture target, the texture
    // and mipmap level 0.
    EXPECT_EQ(m_sim.CallLog().front(), "glFramebufferTexture2DEXT(0x8ca8, 0x8ce0, 0x0de1, " +
                                           std::to_string(m_anTextures[0]) + ", 0)");
}

// A render target that is not complete draws nothing: GL is asked with logging off too, and only the
// records are left to logging.
TEST_F(GLFrameBufferObjectTest, CompletenessIsAskedWithLoggingOnAndOff)
{
    m_sim.ClearCalls();
    // An unbound framebuffer is refused before GL is asked, as a status query would describe
    // whichever framebuffer is bound.
    EXPECT_FALSE(m_framebuffer.CheckCompleatness()) << "unbound";
    EXPECT_EQ(m_sim.CallCount("glCheckFramebufferStatusEXT"), 0);
    ASSERT_TRUE(m_pHolder->BindFramebuffer(&m_framebuffer, GL_FRAMEBUFFER));
    EXPECT_FALSE(m_framebuffer.CheckCompleatness()) << "no attachment, logging off";
    EXPECT_EQ(m_sim.CallCount("glCheckFramebufferStatusEXT"), 1);
    ASSERT_TRUE(m_pHolder->BindFramebuffer(nullptr, GL_FRAMEBUFFER));

    LogCapture log;
    EXPECT_FALSE(m_framebuffer.CheckCompleatness());
    EXPECT_EQ(log.Count("Target FBO is NULL"), 1);

    ASSERT_TRUE(m_pHolder->BindFramebuffer(&m_framebuffer, GL_FRAMEBUFFER));
    EXPECT_FALSE(m_framebuffer.CheckCompleatness()) << "no attachment";
    EXPECT_EQ(log.Count("FrameBuffer is not complete"), 1);
    ASSERT_TRUE(m_framebuffer.AttachTexture(m_anTextures[0], GL_COLOR_ATTACHMENT0));
    EXPECT_TRUE(m_framebuffer.CheckCompleatness());
    // Still one record: the complete framebuffer added none.
    EXPECT_EQ(log.Count("FrameBuffer is not complete"), 1);
}

// A render target is set every frame: GL is asked once for a configuration it found complete, and again
// for each change of what is attached, for an incomplete one, for a texture attached by its name alone
// or a host's (its image is not known, or the host's to change) and, while logging, every time.
TEST_F(GLFrameBufferObjectTest, CompletenessIsAskedOncePerConfiguration)
{
    GLTexture first, second, hosts;
    ASSERT_TRUE(first.Create(m_pHolder, GL_RGBA8, 32, 32));
    ASSERT_TRUE(second.Create(m_pHolder, GL_RGBA8, 32, 32));
    ASSERT_TRUE(hosts.Wrap(m_pHolder, m_anTextures[1]));
    GLRenderBufferImage depth, largerDepth;
    ASSERT_TRUE(depth.Create(m_pHolder, GL_DEPTH_COMPONENT24, 32, 32, 0));
    ASSERT_TRUE(largerDepth.Create(m_pHolder, GL_DEPTH_COMPONENT24, 64, 64, 0));
    ASSERT_TRUE(m_pHolder->BindFramebuffer(&m_framebuffer, GL_FRAMEBUFFER));
    const auto attach = [](GLTexture* pTexture, GLRenderBufferImage* pDepth) {
        return [=](GLFrameBufferObject& framebuffer) {
            framebuffer.AttachTexture(*pTexture, GL_COLOR_ATTACHMENT0);
            framebuffer.AttachRenderBuffer(pDepth, GL_DEPTH_ATTACHMENT);
        };
    };
    const GLuint firstName = first.GetId();
    const struct
    {
        const char* pszStep;
        std::function<void(GLFrameBufferObject&)> change;
        bool bLogging;
        bool bComplete;
        int nQueries;
    } steps[] = {
        {"a texture", attach(&first, nullptr), false, true, 1},
        {"the same again", attach(&first, nullptr), false, true, 0},
        {"the same while logging", attach(&first, nullptr), true, true, 1},
        {"another texture", attach(&second, nullptr), false, true, 1},
        {"a depth buffer", attach(&second, &depth), false, true, 1},
        {"the same again", attach(&second, &depth), false, true, 0},
        {"a depth buffer of another size", attach(&second, &largerDepth), false, false, 1},
        {"the same again", attach(&second, &largerDepth), false, false, 1},
        {"the texture by its name alone",
         [&](GLFrameBufferObject& framebuffer) {
             framebuffer.AttachRenderBuffer(nullptr, GL_DEPTH_ATTACHMENT);
             framebuffer.AttachTexture(firstName, GL_COLOR_ATTACHMENT0);
         },
         false, true, 1},
        {"the same again", [&](GLFrameBufferObject&) {}, false, true, 1},
        {"a host's texture", attach(&hosts, nullptr), false, true, 1},
        {"the same again", attach(&hosts, nullptr), false, true, 1},
    };
    for (const auto& step : steps)
    {
        const ScopedDynamicLog logging(step.bLogging);
        step.change(m_framebuffer);
        m_sim.ClearCalls();
        EXPECT_EQ(m_framebuffer.CheckCompleatness(), step.bComplete) << step.pszStep;
        EXPECT_EQ(m_sim.CallCount("glCheckFramebufferStatusEXT"), step.nQueries) << step.pszStep;
    }
    ASSERT_TRUE(m_pHolder->BindFramebuffer(nullptr, GL_FRAMEBUFFER));
    m_framebuffer.AttachTexture(0, GL_COLOR_ATTACHMENT0);
    EXPECT_TRUE(first.DeleteGLObject());
    EXPECT_TRUE(second.DeleteGLObject());
    EXPECT_TRUE(hosts.DeleteGLObject());
}

TEST_F(GLFrameBufferObjectTest, DeleteLeavesNoBindingOnTheDeadFramebuffer)
{
    ASSERT_TRUE(m_pHolder->BindFramebuffer(&m_framebuffer, GL_FRAMEBUFFER));
    // Without the entry point deletion has to fail and keep the name, so that the object can still
    // be deleted once the call is available again.
    m_sim.HideEntryPoint("glDeleteFramebuffersEXT");
    EXPECT_FALSE(m_framebuffer.DeleteGLObject());
    EXPECT_NE(m_framebuffer.m_nId, 0u);
    m_sim.HideEntryPoint("glDeleteFramebuffersEXT", false);

    EXPECT_TRUE(m_framebuffer.DeleteGLObject());
    EXPECT_EQ(m_framebuffer.m_nId, 0u);
    EXPECT_EQ(m_framebuffer.m_pContext, nullptr);
    // The one binding call filled both targets, so both records must be emptied; otherwise the
    // holder would keep a pointer to a framebuffer without a GL object.
    EXPECT_EQ(m_pHolder->GetFramebuffer(GL_DRAW_FRAMEBUFFER), nullptr);
    EXPECT_EQ(m_pHolder->GetFramebuffer(GL_READ_FRAMEBUFFER), nullptr);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Framebuffers), 0);
    m_sim.ClearCalls();
    EXPECT_TRUE(m_framebuffer.DeleteGLObject());
    EXPECT_TRUE(m_sim.CallLog().empty());
}

TEST_F(GLFrameBufferObjectTest, RenderBufferStorage)
{
    GLRenderBufferImage single, multi;
    // Created before the log is cleared, so that its own plain storage call does not count against
    // the zero expected below.
    ASSERT_TRUE(single.Create(m_pHolder, GL_RGBA, 64, 32, 0));
    m_sim.ClearCalls();
    ASSERT_TRUE(multi.Create(m_pHolder, GL_RGBA, 64, 32, 4));
    EXPECT_EQ(m_sim.CallCount("glRenderbufferStorageMultisampleEXT"), 1);
    EXPECT_EQ(m_sim.CallCount("glRenderbufferStorageEXT"), 0);
    EXPECT_EQ(multi.GetSamples(), 4);
    EXPECT_EQ(multi.GetFormat(), static_cast<GLenum>(GL_RGBA));
    GLint nBound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &nBound);
    EXPECT_EQ(nBound, static_cast<GLint>(multi.m_nId)) << "render buffer bindings are left in place";

    // The first Create below meets the failed allocation; the second is refused for its null
    // holder. The object is left in a state that DeleteGLObject accepts.
    m_sim.FailAllocations(1);
    GLRenderBufferImage refused;
    EXPECT_FALSE(refused.Create(m_pHolder, GL_RGBA, 64, 32, 4));
    EXPECT_FALSE(refused.Create(nullptr, GL_RGBA, 64, 32, 0));
    EXPECT_TRUE(refused.m_bCreated);

    for (GLRenderBufferImage* pImage : {&single, &multi, &refused})
        EXPECT_TRUE(pImage->DeleteGLObject());
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Renderbuffers), 0);
}

TEST_F(GLFrameBufferObjectTest, MultisampleNeedsItsExtension)
{
    m_sim.Reset();
    ASSERT_TRUE(m_sim.RemoveExtension("GL_EXT_framebuffer_multisample"));
    GLContextHolder holder;
    InitializeHolder(holder);
    m_sim.ClearCalls();
    GLRenderBufferImage multi;
    EXPECT_FALSE(multi.Create(&holder, GL_RGBA, 64, 32, 4));
    // Refused before a name was generated, and the same object can still be created single-sampled
    // afterwards.
    EXPECT_EQ(multi.m_nId, 0u);
    EXPECT_EQ(m_sim.CallCount("glGenRenderbuffersEXT"), 0);
    EXPECT_TRUE(multi.Create(&holder, GL_RGBA, 64, 32, 0)) << "single-sampled still works";
    EXPECT_TRUE(multi.DeleteGLObject());
}

TEST_F(GLFrameBufferObjectTest, RenderBufferChargedKilobytes)
{
    struct SizeCase
    {
        GLenum format;
        GLint width, height, samples;
        int nKB;
    };
    // The size is width * height * samples * bytes per pixel / 1024: 1920 * 1080 * 4 * 4 is
    // 33177600 bytes, or 32400 KB. GL_DEPTH_COMPONENT counts 3 bytes, so 1024 * 1024 * 2 * 3 gives
    // 6144 KB. Zero samples make the product 0.
    const SizeCase cases[] = {
        {GL_RGBA, 1920, 1080, 4, 32400},
        {GL_RGBA, 1920, 1080, 0, 0},
        {GL_DEPTH_COMPONENT, 1024, 1024, 2, 6144},
        {GL_DEPTH_COMPONENT24, 1024, 1024, 2, 2048}, // any other format: one byte a pixel
        {GL_RGBA, 16384, 16384, 8, 8388608},         // beyond 32 bits before the division
    };
    for (const SizeCase& c : cases)
    {
        // The charge follows the description alone, which is recorded also when the storage is
        // refused; refusing it keeps the driver from allocating the large cases.
        m_sim.FailAllocations(1);
        GLRenderBufferImage image;
        EXPECT_FALSE(image.Create(m_pHolder, c.format, c.width, c.height, c.samples));
        EXPECT_EQ(image.GetSizeKB(), c.nKB) << c.width << "x" << c.height << "x" << c.samples;
        EXPECT_TRUE(image.DeleteGLObject());
    }
}
} // namespace
