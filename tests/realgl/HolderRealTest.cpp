// The context holder and the buffer, framebuffer and query wrappers on Mesa under Wine: a real
// context initialises valid with the capabilities its extension string implies, its texture
// bindings read back into the stage records, queries count real samples and time real work, and a
// multisampled render buffer resolves by blit into a texture.
#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "support/DriverFeatures.h"
#include "support/RealGLTest.h"
#include "support/ScopedDynamicLog.h"

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Checks the holder and its wrappers against what plain GL calls report on the same context. Each
// test first makes m_holder ready, through InitializeHolder or, in the texture binding test, by
// handing it a context that already carries bindings. Wrappers are then created against m_holder,
// and binds go through it so that its records and GL's state stay in step. Expected pixel and
// sample counts follow from kSide. Framebuffers are unbound and deleted before the textures
// attached to them, all while the context is still current.
constexpr GLsizei kSide = 64;

class HolderRealTest : public RealGLTest
{
protected:
    // A kSide x kSide BGRA texture made with plain GL calls, bound through the holder.
    GLuint MakeTexture()
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        // The storage and filter calls below act on the texture bound on the active unit, so the
        // bind must come first.
        m_holder.BindTexture(0, texture);
        // The null pointer allocates storage with undefined content; callers clear it or blit over
        // it before they read it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        // GL's default minifying filter wants mipmaps, and only level 0 exists here, so without
        // this the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_textures.push_back(texture);
        return texture;
    }

    // A framebuffer with a texture of its own as colour attachment, bound for drawing.
    void MakeTarget(GLFrameBufferObject& framebuffer)
    {
        ASSERT_TRUE(framebuffer.Create(&m_holder, kSide, kSide, false));
        ASSERT_TRUE(framebuffer.AttachTexture(MakeTexture(), GL_COLOR_ATTACHMENT0));
        ASSERT_TRUE(m_holder.BindFramebuffer(&framebuffer, GL_FRAMEBUFFER));
        // DrawQuarter's coordinates are relative to this viewport, so its pixel count holds only
        // with the full kSide square set here.
        glViewport(0, 0, kSide, kSide);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The lower left quarter of the viewport: (kSide / 2)^2 pixels.
    static void DrawQuarter()
    {
        // With identity matrices, -1 maps to pixel 0 and 0 to (0 + 1) / 2 * 64 = 32. The edges
        // fall between pixel centres, so exactly 32 x 32 pixels are covered. No test here changes
        // the matrices.
        glBegin(GL_QUADS);
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(0.0f, -1.0f);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(-1.0f, 0.0f);
        glEnd();
    }

    // Counterpart of MakeTarget. The framebuffer goes before the textures, so none is deleted
    // while still attached. The checks are EXPECT, so one failure does not keep the remaining
    // steps from running.
    void ReleaseTarget(GLFrameBufferObject& framebuffer)
    {
        EXPECT_TRUE(m_holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER));
        EXPECT_TRUE(framebuffer.DeleteGLObject());
        DeleteTextures();
    }

    void DeleteTextures()
    {
        for (GLuint texture : m_textures)
        {
            glDeleteTextures(1, &texture);
            // GL drops a deleted name from its own bindings and may hand the same number out
            // again, but the holder does not see a plain glDeleteTextures and has to be told.
            m_holder.ForgetTexture(texture);
        }
        m_textures.clear();
    }

    // Names made by MakeTexture and not yet deleted. Nothing frees them on destruction, so a test
    // that makes textures must reach DeleteTextures.
    std::vector<GLuint> m_textures;
};

TEST_F(HolderRealTest, MesaContextInitialisesValidWithTheFlagsItsExtensionsImply)
{
    ASSERT_TRUE(InitializeHolder());
    EXPECT_TRUE(m_holder.IsValid());

    // Splitting on white space compares whole names. A substring search would find
    // GL_EXT_framebuffer_multisample inside GL_EXT_framebuffer_multisample_blit_scaled.
    std::istringstream words(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    const std::set<std::string> extensions{std::istream_iterator<std::string>(words),
                                           std::istream_iterator<std::string>()};

    struct FlagName
    {
        // Pointer to member, so one loop can read each flag from the holder.
        bool ARBHelper::*pbFlag;
        const char* pszName;
    };
    const FlagName flags[] = {
        {&ARBHelper::m_bShaderObjects, "GL_ARB_shader_objects"},
        {&ARBHelper::m_bFramebufferObject, "GL_EXT_framebuffer_object"},
        {&ARBHelper::m_bMultitexture, "GL_ARB_multitexture"},
        {&ARBHelper::m_bBlendColor, "GL_EXT_blend_color"},
        {&ARBHelper::m_bBlendMinmax, "GL_EXT_blend_minmax"},
        {&ARBHelper::m_bBlendFuncSeparate, "GL_EXT_blend_func_separate"},
        {&ARBHelper::m_bBlendEquationSeparate, "GL_EXT_blend_equation_separate"},
        {&ARBHelper::m_bFramebufferBlit, "GL_EXT_framebuffer_blit"},
        {&ARBHelper::m_bFramebufferMultisample, "GL_EXT_framebuffer_multisample"},
        {&ARBHelper::m_bOcclusionQuery, "GL_ARB_occlusion_query"},
        {&ARBHelper::m_bTimerQuery, "GL_EXT_timer_query"},
        {&ARBHelper::m_bVertexBufferObject, "GL_ARB_vertex_buffer_object"},
        {&ARBHelper::m_bVertexProgram, "GL_ARB_vertex_program"},
        {&ARBHelper::m_bATIMeminfo, "GL_ATI_meminfo"},
        {&ARBHelper::m_bNVXGpuMemoryInfo, "GL_NVX_gpu_memory_info"},
        {&ARBHelper::m_bDrawInstanced, "GL_EXT_draw_instanced"},
        {&ARBHelper::m_bGeometryShader4, "GL_EXT_geometry_shader4"},
        {&ARBHelper::m_bHalfFloatVertex, "GL_ARB_half_float_vertex"},
        {&ARBHelper::m_bHalfFloatPixel, "GL_ARB_half_float_pixel"},
    };
    // Checked both ways: a flag set without its extension fails just as a missing one does.
    for (const FlagName& flag : flags)
        EXPECT_EQ(m_holder.*flag.pbFlag, extensions.count(flag.pszName) == 1) << flag.pszName;
    // Pixel buffers are the driver's whether or not it names them.
    EXPECT_EQ(m_holder.m_bPixelBufferObject, DriverTakesPixelBuffers());

    // The memory figures are whatever the driver names an extension for (llvmpipe: none; zink: NVX
    // and ATI); the holder reports them exactly when it does.
    EXPECT_FALSE(m_holder.m_bGPUAssociationAMD);
    // Together the checks on the total demand a positive figure with NVX and exactly -1 without
    // it; 0 never passes. With ATI alone the total stays -1 while the available figure is still
    // reported.
    const bool bNVX = extensions.count("GL_NVX_gpu_memory_info") == 1;
    const bool bATI = extensions.count("GL_ATI_meminfo") == 1;
    EXPECT_EQ(m_holder.GetTotalVideoMemory() > 0, bNVX);
    EXPECT_EQ(m_holder.GetTotalVideoMemory() == -1, !bNVX);
    int nAvailableKB = -1;
    EXPECT_EQ(m_holder.GetAvailableVideoMemory(&nAvailableKB), bNVX || bATI);
    EXPECT_EQ(nAvailableKB > 0, bNVX || bATI);

    GLint nCombined = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &nCombined);
    // The holder caps its stages at 16: a driver with 8 units gives 8, one with 96 gives 16.
    EXPECT_EQ(m_holder.GetMaxTextureStageCount(), nCombined < 16 ? nCombined : 16);
}

TEST_F(HolderRealTest, TextureBindingsReadBackIntoTheStageRecords)
{
    // The bindings must exist before the holder initialises, so the context is made current
    // without InitializeHolder.
    HGLRC hRC = MakeCurrentContext();
    const GLEntryPoints& gl = EntryPoints();
    ASSERT_NE(gl.glActiveTextureARB, nullptr);
    GLuint anTextures[3] = {};
    glGenTextures(3, anTextures);
    // Leaves a gap at stage 2, which must read back as unbound and be the first unused stage.
    const int anStages[3] = {0, 1, 5};
    for (int i = 0; i < 3; ++i)
    {
        gl.glActiveTextureARB(GL_TEXTURE0 + anStages[i]);
        glBindTexture(GL_TEXTURE_2D, anTextures[i]);
    }

    ASSERT_TRUE(m_holder.SetContext(GLContext(hRC, m_window.DeviceContext())));
    ASSERT_TRUE(m_holder.Initialize(false));
    // Stage 5 is looked up below, so at least six must be recorded.
    ASSERT_GE(m_holder.GetMaxTextureStageCount(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_holder.GetActiveTextureId(anStages[i]), anTextures[i]) << "stage " << anStages[i];
    EXPECT_EQ(m_holder.GetActiveTextureId(2), 0u);
    // Which unit ends up active is left open; the holder's record only has to agree with GL.
    GLint nActive = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &nActive);
    EXPECT_EQ(nActive, static_cast<GLint>(GL_TEXTURE0 + m_holder.GetActiveTextureStage()));
    EXPECT_EQ(m_holder.GetUnusedTextureStage(), 2);
    glDeleteTextures(3, anTextures);
}

TEST_F(HolderRealTest, OcclusionQueryCountsTheSamplesOfAKnownDraw)
{
    ASSERT_TRUE(InitializeHolder());
    if (!DriverNames("GL_ARB_occlusion_query"))
        GTEST_SKIP() << "the driver has no ARB_occlusion_query";
    GLFrameBufferObject framebuffer;
    MakeTarget(framebuffer);
    GLQueryObject query;
    ASSERT_TRUE(query.Create(&m_holder));

    ASSERT_TRUE(query.Begin(GL_SAMPLES_PASSED));
    DrawQuarter();
    ASSERT_TRUE(query.End());
    INT64 nWaited = 0;
    ASSERT_TRUE(query.GetResult(&nWaited, true));
    // The target is single-sampled, so each covered pixel counts once: 32 * 32 = 1024.
    EXPECT_EQ(nWaited, (kSide / 2) * (kSide / 2));
    // Starts at a value no count can have, so a result that was never written would show.
    INT64 nPolled = -1;
    ASSERT_TRUE(query.GetResult(&nPolled, false)) << "available once waited for";
    EXPECT_EQ(nPolled, nWaited);

    EXPECT_TRUE(query.DeleteGLObject());
    ReleaseTarget(framebuffer);
}

TEST_F(HolderRealTest, TimerQueryReturnsATime)
{
    ASSERT_TRUE(InitializeHolder());
    // The query calls come with the first extension, the GL_TIME_ELAPSED target with the second.
    if (!DriverNames("GL_ARB_occlusion_query") || !DriverNames("GL_EXT_timer_query"))
        GTEST_SKIP() << "the driver lacks ARB_occlusion_query or EXT_timer_query";
    GLFrameBufferObject framebuffer;
    MakeTarget(framebuffer);
    GLQueryObject query;
    ASSERT_TRUE(query.Create(&m_holder));

    ASSERT_TRUE(query.Begin(GL_TIME_ELAPSED));
    for (int i = 0; i < 50; ++i)
        DrawQuarter();
    ASSERT_TRUE(query.End());
    INT64 nNanoseconds = 0;
    ASSERT_TRUE(query.GetResult(&nNanoseconds, true));
    EXPECT_GT(nNanoseconds, 0);
    // One minute in nanoseconds, beyond 32 bits; the LL on the first factor makes the whole
    // product 64-bit.
    EXPECT_LT(nNanoseconds, 60LL * 1000 * 1000 * 1000);

    EXPECT_TRUE(query.DeleteGLObject());
    ReleaseTarget(framebuffer);
}

TEST_F(HolderRealTest, MultisampledRenderBufferResolvesByBlitIntoATexture)
{
    ASSERT_TRUE(InitializeHolder());
    if (!DriverNames("GL_EXT_framebuffer_blit") || !DriverNames("GL_EXT_framebuffer_multisample"))
        GTEST_SKIP() << "the driver lacks EXT_framebuffer_blit or EXT_framebuffer_multisample";
    GLint nMaxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &nMaxSamples);
    if (nMaxSamples < 4)
        GTEST_SKIP() << "the driver takes " << nMaxSamples << " samples at most";

    GLRenderBufferImage multisampled;
    ASSERT_TRUE(multisampled.Create(&m_holder, GL_RGBA, kSide, kSide, 4));
    GLFrameBufferObject source, resolved;
    ASSERT_TRUE(source.Create(&m_holder, kSide, kSide, false));
    ASSERT_TRUE(source.AttachRenderBuffer(&multisampled, GL_COLOR_ATTACHMENT0));
    ASSERT_TRUE(resolved.Create(&m_holder, kSide, kSide, false));
    const GLuint texture = MakeTexture();
    ASSERT_TRUE(resolved.AttachTexture(texture, GL_COLOR_ATTACHMENT0));

    ASSERT_TRUE(m_holder.BindFramebuffer(&source, GL_FRAMEBUFFER));
    {
        ScopedDynamicLog on(true);
        EXPECT_TRUE(source.CheckCompleatness()) << "a multisampled colour attachment is complete";
    }
    GLint nSamples = 0;
    // GL_SAMPLES describes the framebuffer bound for drawing, so source must still be bound here.
    glGetIntegerv(GL_SAMPLES, &nSamples);
    EXPECT_GE(nSamples, 2) << "the render buffer really is multisampled";
    glViewport(0, 0, kSide, kSide);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Replaces only the draw binding, which leaves source as the one the blit reads from.
    ASSERT_TRUE(m_holder.BindFramebuffer(&resolved, GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(source.GetBoundTarget(), static_cast<GLenum>(GL_READ_FRAMEBUFFER));
    // Resolving samples allows no scaling, so both rectangles have the same size.
    m_holder.glBlitFramebufferEXT(0, 0, kSide, kSide, 0, 0, kSide, kSide, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The filler is neither 0 nor 255, so bytes that were never written cannot count as red.
    std::vector<unsigned char> pixels(kSide * kSide * 4, 0x55);
    ASSERT_TRUE(m_holder.BindTexture(0, texture));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    int nRed = 0;
    // Bytes lie in BGRA order, so opaque red is 0, 0, 255, 255.
    for (size_t i = 0; i < pixels.size(); i += 4)
        nRed += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 255 && pixels[i + 3] == 255;
    EXPECT_EQ(nRed, kSide * kSide);

    // Clears the read and the draw binding at once, before either framebuffer is deleted; the
    // render buffer and the texture follow once nothing is attached to them.
    ASSERT_TRUE(m_holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER));
    EXPECT_TRUE(source.DeleteGLObject());
    EXPECT_TRUE(resolved.DeleteGLObject());
    EXPECT_TRUE(multisampled.DeleteGLObject());
    DeleteTextures();
}

TEST_F(HolderRealTest, BufferDataRoundTrips)
{
    ASSERT_TRUE(InitializeHolder());
    GLBuffer buffer;
    ASSERT_TRUE(buffer.Create(&m_holder, GL_DYNAMIC_DRAW, 256));
    // The unpack target where the driver has it, which a delete unbinds too.
    const GLenum target = DriverTakesPixelBuffers() ? GL_PIXEL_UNPACK_BUFFER : GL_ARRAY_BUFFER;
    // Must name the binding of the chosen target, or the last check would query another one.
    const GLenum binding = target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING;
    ASSERT_TRUE(buffer.Bind(target));
    unsigned char abWritten[256];
    // Every offset holds a different value, so shifted data shows: offset 100 holds 155.
    for (int i = 0; i < 256; ++i)
        abWritten[i] = static_cast<unsigned char>(255 - i);
    ASSERT_TRUE(buffer.SetSubData(0, 256, abWritten));
    const void* pMapped = buffer.Map(true, false);
    ASSERT_NE(pMapped, nullptr);
    EXPECT_EQ(std::memcmp(pMapped, abWritten, 256), 0);
    // GL refuses to read back a mapped buffer, so this must precede GetSubData.
    EXPECT_TRUE(buffer.Unmap());
    unsigned char abRead[16] = {};
    ASSERT_TRUE(buffer.GetSubData(100, 16, abRead));
    EXPECT_EQ(std::memcmp(abRead, abWritten + 100, 16), 0);
    // The buffer is still bound here; afterwards both the holder's record and GL's binding must be
    // empty.
    EXPECT_TRUE(buffer.DeleteGLObject());
    EXPECT_EQ(m_holder.GetCurrentBuffer(target), nullptr);
    GLint nBound = -1;
    glGetIntegerv(binding, &nBound);
    EXPECT_EQ(nBound, 0);
}
} // namespace
