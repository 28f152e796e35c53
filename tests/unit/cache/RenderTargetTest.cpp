// Render targets and read-backs on the simulated driver, at the level of GL calls that pixels cannot
// show: which framebuffers and render buffers come from the cache and go back to it, which attach
// calls are skipped, the pixel-store state of a read-back, and what is refused before any GL call.
#include "CacheFixture.h"

#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "support/LogCapture.h"
#include "support/ScopedDynamicLog.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

namespace
{
class RenderTargetTest : public CacheTest
{
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        m_pContext = NewContext();
        ASSERT_NE(m_pContext, nullptr);
    }

    GLFrameBufferObject* Bound(GLenum target) const { return HolderOf(m_pContext)->GetFramebuffer(target); }

    long AttachCalls() const
    {
        return m_sim.CallCount("glFramebufferTexture2DEXT") + m_sim.CallCount("glFramebufferRenderbufferEXT");
    }

    // Counts the GL calls since the last ClearCalls; asking WGL which context is current is none.
    size_t GLCalls() const
    {
        const std::vector<std::string> log = m_sim.CallLog();
        return static_cast<size_t>(
            std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("gl", 0) == 0; }));
    }

    // Reads of GL_PACK_SWAP_BYTES to GL_PACK_ALIGNMENT (0x0d00 to 0x0d05).
    long PackStateReads() const
    {
        const std::vector<std::string> log = m_sim.CallLog();
        return static_cast<long>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("glGetIntegerv(0x0d0", 0) == 0;
        }));
    }

    bool CallLogged(const std::string& line) const
    {
        const std::vector<std::string> log = m_sim.CallLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    // From a thread with no context current, as a plug-in's worker thread gives a texture back.
    static void OnAnotherThread(const std::function<void()>& work) { std::thread(work).join(); }

    IGLContext* m_pContext = nullptr;
};

TEST_F(RenderTargetTest, SameHandleAndFlagsAgainMakeNoAttachCall)
{
    TextureHandle target = Texture(m_pContext, "", 64, 32);
    for (int nSamples : {0, 4})
    {
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, nSamples, true, false)) << nSamples;
        GLFrameBufferObject* pFirst = Bound(GL_DRAW_FRAMEBUFFER);
        m_sim.ClearCalls();
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, nSamples, true, false)) << nSamples;
        EXPECT_EQ(AttachCalls(), 0) << nSamples;
        EXPECT_EQ(m_sim.CallCount("glCheckFramebufferStatusEXT"), 0) << nSamples;
        EXPECT_EQ(m_sim.CallCount("glGenFramebuffersEXT") + m_sim.CallCount("glGenRenderbuffersEXT"), 0);
        EXPECT_EQ(Bound(GL_DRAW_FRAMEBUFFER), pFirst) << nSamples;
    }
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// Frame after frame a target is set and unset: the framebuffer comes back from the cache with the
// configuration it was found complete with, and GL is asked again only when that changes.
TEST_F(RenderTargetTest, CompletenessIsAskedAgainOnlyForAnotherConfiguration)
{
    TextureHandle target = Texture(m_pContext, "", 64, 32);
    TextureHandle other = Texture(m_pContext, "", 64, 32);
    const struct
    {
        const char* pszStep;
        TextureHandle* pTarget;
        int nSamples;
        bool bDepth;
        int nQueries;
    } steps[] = {
        {"first", &target, 0, false, 1},      {"set again after it was unset", &target, 0, false, 0},
        {"with depth", &target, 0, true, 1},  {"with depth again", &target, 0, true, 0},
        {"another texture", &other, 0, true, 1}, {"multisampled", &other, 4, true, 1},
        {"multisampled again", &other, 4, true, 0},
    };
    for (const auto& step : steps)
    {
        m_sim.ClearCalls();
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, step.pTarget, step.nSamples, step.bDepth, false))
            << step.pszStep;
        EXPECT_EQ(m_sim.CallCount("glCheckFramebufferStatusEXT"), step.nQueries) << step.pszStep;
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
    }
    Release(target);
    Release(other);
}

TEST_F(RenderTargetTest, ChangeOfFloatnessReplacesTheFramebufferWithAnotherCachedOne)
{
    TextureHandle floats = Texture(m_pContext, "", 256, 256, PF_BGRA32F);
    TextureHandle bytes = Texture(m_pContext, "", 256, 256, PF_BGRA8);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &floats, 0, false, false));
    GLFrameBufferObject* pFloat = Bound(GL_DRAW_FRAMEBUFFER);
    ASSERT_NE(pFloat, nullptr);
    EXPECT_TRUE(pFloat->IsFloat());
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &bytes, 0, false, false));
    GLFrameBufferObject* pBytes = Bound(GL_DRAW_FRAMEBUFFER);
    ASSERT_NE(pBytes, nullptr);
    EXPECT_NE(pBytes, pFloat);
    EXPECT_FALSE(pBytes->IsFloat());
    EXPECT_EQ(pBytes->GetColorTexture(), NameOf(bytes));
    EXPECT_EQ(pFloat->GetAttachmentType(GL_COLOR_ATTACHMENT0), 0u) << "emptied before it went back";

    // The float one waits idle in the cache and is handed out again, not made anew.
    m_sim.ClearCalls();
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &floats, 0, false, false));
    EXPECT_EQ(Bound(GL_DRAW_FRAMEBUFFER), pFloat);
    EXPECT_EQ(m_sim.CallCount("glGenFramebuffersEXT"), 0);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

TEST_F(RenderTargetTest, MultisampledThenSingleSampledSwapsTheRenderBuffers)
{
    TextureHandle target = Texture(m_pContext, "", 64, 64);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 4, true, false));
    GLFrameBufferObject* pFramebuffer = Bound(GL_DRAW_FRAMEBUFFER);
    ASSERT_NE(pFramebuffer, nullptr);
    GLRenderBufferImage* pColor = pFramebuffer->GetAttachedRenderBuffer(GL_COLOR_ATTACHMENT0);
    GLRenderBufferImage* pDepth = pFramebuffer->GetAttachedRenderBuffer(GL_DEPTH_ATTACHMENT);
    ASSERT_NE(pColor, nullptr);
    ASSERT_NE(pDepth, nullptr);
    EXPECT_EQ(pColor->GetSamples(), 4);
    EXPECT_EQ(pDepth->GetSamples(), 4);
    EXPECT_EQ(pColor->GetFormat(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(pDepth->GetFormat(), static_cast<GLenum>(GL_DEPTH_COMPONENT));

    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 0, true, false));
    EXPECT_EQ(Bound(GL_DRAW_FRAMEBUFFER), pFramebuffer) << "same size and kind: kept";
    EXPECT_EQ(pFramebuffer->GetAttachmentType(GL_COLOR_ATTACHMENT0), static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(pFramebuffer->GetColorTexture(), NameOf(target));
    GLRenderBufferImage* pSingleDepth = pFramebuffer->GetAttachedRenderBuffer(GL_DEPTH_ATTACHMENT);
    ASSERT_NE(pSingleDepth, nullptr);
    EXPECT_EQ(pSingleDepth->GetSamples(), 0);

    // The multisampled pair went back idle: asking again hands out the very same render buffers.
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 4, true, false));
    EXPECT_EQ(pFramebuffer->GetAttachedRenderBuffer(GL_COLOR_ATTACHMENT0), pColor);
    EXPECT_EQ(pFramebuffer->GetAttachedRenderBuffer(GL_DEPTH_ATTACHMENT), pDepth);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

TEST_F(RenderTargetTest, ReadTargetTakesTheDrawFramebufferAndGivesTheOtherBack)
{
    TextureHandle drawn = Texture(m_pContext, "", 32, 32);
    TextureHandle read = Texture(m_pContext, "", 16, 16);
    std::vector<unsigned char> pixels(16 * 16 * 4);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &drawn, 0, false, false));
    // A read-back binds a framebuffer of its own for reading.
    ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, &read, 16, 16, 0, pixels.data()));
    GLFrameBufferObject* pDraw = Bound(GL_DRAW_FRAMEBUFFER);
    GLFrameBufferObject* pRead = Bound(GL_READ_FRAMEBUFFER);
    ASSERT_NE(pRead, pDraw);

    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &drawn, 0, false, true));
    EXPECT_EQ(Bound(GL_READ_FRAMEBUFFER), pDraw) << "the draw framebuffer fits and reads too";
    EXPECT_EQ(Bound(GL_DRAW_FRAMEBUFFER), pDraw);
    EXPECT_EQ(pRead->GetAttachmentType(GL_COLOR_ATTACHMENT0), 0u) << "emptied";
    // Given back: the next request of its size takes it from the cache.
    EXPECT_EQ(m_pWarden->DumpTexture(m_pContext, &read, 16, 16, 0, pixels.data()), true);
    EXPECT_EQ(Bound(GL_READ_FRAMEBUFFER), pRead);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// A texture read back again before it is given back is still on the read framebuffer: no attach call.
TEST_F(RenderTargetTest, TextureReadAgainStaysOnTheReadFramebuffer)
{
    const std::vector<GLuint> firstPixels(16 * 8, 0x01020304u), secondPixels(16 * 8, 0x0a0b0c0du);
    TextureHandle first = Texture(m_pContext, "", 16, 8, PF_BGRA8, firstPixels.data());
    TextureHandle second = Texture(m_pContext, "", 16, 8, PF_BGRA8, secondPixels.data());
    const struct
    {
        const char* pszStep;
        TextureHandle* pTexture;
        const std::vector<GLuint>* pPixels;
        long nAttachCalls;
    } steps[] = {
        // The framebuffer made by the first read-back holds the second texture.
        {"first", &first, &firstPixels, 2}, // the second detached, the first attached
        {"first again", &first, &firstPixels, 0},
        {"another texture", &second, &secondPixels, 2},
        {"the first after it", &first, &firstPixels, 2},
    };
    std::vector<GLuint> read(16 * 8, 0);
    ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, &second, 16, 8, 0, read.data()));
    for (const auto& step : steps)
    {
        std::fill(read.begin(), read.end(), 0u);
        m_sim.ClearCalls();
        ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, step.pTexture, 16, 8, 0, read.data())) << step.pszStep;
        EXPECT_EQ(AttachCalls(), step.nAttachCalls) << step.pszStep;
        EXPECT_EQ(read, *step.pPixels) << step.pszStep;
    }
    Release(first);
    Release(second);
}

// The first read-back on a context the manager made takes the pack state from GL.
TEST_F(RenderTargetTest, DumpPacksWithItsOwnStateAndPutsTheHostsBack)
{
    std::vector<float> stored(300 * 4);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<float>(i) * 0.5f;
    TextureHandle plane = Texture(m_pContext, "", 300, 4, PF_R32F, stored.data());
    plane.nRegionWidth = 256;
    // The host's own pack state, which must neither apply to the dump nor be lost by it.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_SKIP_ROWS, 2);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 3);
    glPixelStorei(GL_PACK_ROW_LENGTH, 17);
    std::vector<float> values(256 * 4);
    m_sim.ClearCalls();
    ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, &plane, 300, 4, 1024, values.data()));
    EXPECT_TRUE(CallLogged("glPixelStorei(0x0d02, 256)")) << "GL_PACK_ROW_LENGTH of 1024 row bytes of floats";
    EXPECT_EQ(m_sim.CallCount("glPixelStorei"), 6) << "row length and both skips set and put back";
    EXPECT_TRUE(CallLogged("glReadPixels(0, 0, 256, 4, 0x1903, 0x1406, ptr)"))
        << "GL_RED floats, clipped to the region";
    for (int y = 0; y < 4; ++y)
        EXPECT_TRUE(std::equal(&values[y * 256], &values[y * 256] + 256, &stored[y * 300])) << "row " << y;
    const struct
    {
        GLenum name;
        GLint nHost;
    } host[] = {{GL_PACK_ALIGNMENT, 8}, {GL_PACK_SKIP_ROWS, 2}, {GL_PACK_SKIP_PIXELS, 3}, {GL_PACK_ROW_LENGTH, 17}};
    for (const auto& entry : host)
    {
        GLint nValue = -1;
        glGetIntegerv(entry.name, &nValue);
        EXPECT_EQ(nValue, entry.nHost) << std::hex << entry.name;
    }
}

// After the first read-back on a context the manager made, the pack state comes from the holder's
// record: no read-back asks GL for it, and each sets only what its rows need and puts it back.
TEST_F(RenderTargetTest, LaterDumpsAskNoPackStateAndSetOnlyWhatTheirRowsNeed)
{
    const struct
    {
        const char* pszCase;
        int nCode;
        int nWidth;
        int nBytesPerPixel;
        int nRowBytes;
        std::vector<std::string> pixelStore;
    } cases[] = {
        {"tight rows", PF_BGRA8, 16, 4, 64, {}},
        {"row bytes 0", PF_BGRA8, 16, 4, 0, {}},
        {"padded rows", PF_BGRA8, 16, 4, 80, {"glPixelStorei(0x0d02, 20)", "glPixelStorei(0x0d02, 0)"}},
        {"rows of 13 bytes", PF_R8, 13, 1, 13, {"glPixelStorei(0x0d05, 1)", "glPixelStorei(0x0d05, 4)"}},
    };
    std::vector<unsigned char> first(16 * 4 * 4);
    TextureHandle warmUp = Texture(m_pContext, "", 16, 4);
    ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, &warmUp, 16, 4, 0, first.data()));
    for (const auto& c : cases)
    {
        const int nHeight = 4;
        std::vector<unsigned char> stored(static_cast<size_t>(c.nWidth) * nHeight * c.nBytesPerPixel);
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<unsigned char>(i * 7 + 1);
        TextureHandle texture = Texture(m_pContext, "", c.nWidth, nHeight, c.nCode, stored.data());
        const int nStride = c.nRowBytes == 0 ? c.nWidth * c.nBytesPerPixel : c.nRowBytes;
        std::vector<unsigned char> read(static_cast<size_t>(nStride) * nHeight, 0xEE);
        m_sim.ClearCalls();
        ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, &texture, c.nWidth, nHeight, c.nRowBytes, read.data()))
            << c.pszCase;
        EXPECT_EQ(PackStateReads(), 0) << c.pszCase;
        const std::vector<std::string> log = m_sim.CallLog();
        std::vector<std::string> pixelStore;
        std::copy_if(log.begin(), log.end(), std::back_inserter(pixelStore),
                     [](const std::string& line) { return line.rfind("glPixelStorei", 0) == 0; });
        EXPECT_EQ(pixelStore, c.pixelStore) << c.pszCase;
        const size_t nRowBytes = static_cast<size_t>(c.nWidth) * c.nBytesPerPixel;
        for (int y = 0; y < nHeight; ++y)
            EXPECT_TRUE(std::equal(&read[y * nStride], &read[y * nStride] + nRowBytes, &stored[y * nRowBytes]))
                << c.pszCase << ", row " << y;
        Release(texture);
    }
    Release(warmUp);
}

// A host's context is known from SaveHostState, which leaves GL's defaults, until RestoreHostState
// puts the host's own values back: from one use to the next the host may change them.
TEST_F(RenderTargetTest, DumpsOnABorrowedContextStartFromTheDefaultsAndLeaveTheHostsState)
{
    const GLContext host(m_window.CreateContext(), m_window.DeviceContext());
    ASSERT_TRUE(wglMakeCurrent(host.GetDC(), host.GetRC()));
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(host));
    const std::vector<GLuint> stored(16 * 4, 0x80402010u);
    for (GLint nHostSkip : {2, 5})
    {
        SCOPED_TRACE(nHostSkip);
        glPixelStorei(GL_PACK_SKIP_ROWS, nHostSkip);
        glPixelStorei(GL_PACK_ALIGNMENT, 8);
        IGLContext* pHost = m_pWarden->GetExternalContext(host);
        ASSERT_NE(pHost, nullptr);
        TextureHandle texture = Texture(pHost, "", 16, 4, PF_BGRA8, stored.data());
        std::vector<GLuint> read(stored.size(), 0);
        m_sim.ClearCalls();
        ASSERT_TRUE(m_pWarden->DumpTexture(pHost, &texture, 16, 4, 64, read.data()));
        EXPECT_EQ(PackStateReads(), 0);
        EXPECT_EQ(m_sim.CallCount("glPixelStorei"), 0);
        EXPECT_EQ(read, stored);
        Release(texture);
        m_pWarden->ReleaseExternalContext(pHost);
        GLint nSkip = -1, nAlignment = -1;
        glGetIntegerv(GL_PACK_SKIP_ROWS, &nSkip);
        glGetIntegerv(GL_PACK_ALIGNMENT, &nAlignment);
        EXPECT_EQ(nSkip, nHostSkip);
        EXPECT_EQ(nAlignment, 8);
    }
    ASSERT_TRUE(m_pWarden->FinishUsingExternalContext(host));
    ASSERT_TRUE(m_pContext->MakeCurrent());
}

// A plug-in that sets pack state itself goes past the record: while logging, each difference is
// logged and the read-back takes GL's values, and puts them back.
TEST_F(RenderTargetTest, WhileLoggingPackStateSetBehindTheRecordIsLoggedAndReadWith)
{
    const std::vector<GLuint> stored(16 * 4, 0x11223344u);
    TextureHandle texture = Texture(m_pContext, "", 16, 4, PF_BGRA8, stored.data());
    std::vector<GLuint> read(stored.size(), 0);
    ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, &texture, 16, 4, 0, read.data())) << "the record is filled";
    glPixelStorei(GL_PACK_SKIP_ROWS, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 5);
    std::fill(read.begin(), read.end(), 0u);
    {
        LogCapture log;
        ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, &texture, 16, 4, 0, read.data()));
        EXPECT_EQ(log.Count("ERROR! Pack state 0x0d02 mismatch: GL has 5, our record 0"), 1) << log.Text();
        EXPECT_EQ(log.Count("ERROR! Pack state 0x0d03 mismatch: GL has 1, our record 0"), 1) << log.Text();
    }
    EXPECT_EQ(read, stored);
    GLint nSkip = -1, nRowLength = -1;
    glGetIntegerv(GL_PACK_SKIP_ROWS, &nSkip);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &nRowLength);
    EXPECT_EQ(nSkip, 1);
    EXPECT_EQ(nRowLength, 5);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    Release(texture);
}

// GL 2.1 made the pixel buffer bindings core, and a driver need not name an extension for them: a
// host's pack buffer is set aside for a read-back there too, and bound again.
TEST_F(RenderTargetTest, HostPackBufferIsSetAsideWhereNoExtensionNamesIt)
{
    ASSERT_TRUE(m_sim.RemoveExtension("GL_ARB_pixel_buffer_object"));
    IGLContext* pContext = NewContext();
    ASSERT_NE(pContext, nullptr);
    const std::vector<GLuint> pixels(16 * 8, 0x80402010u);
    TextureHandle texture = Texture(pContext, "", 16, 8, PF_BGRA8, pixels.data());
    const ARBHelper& gl = *HolderOf(pContext);
    GLuint buffer = 0;
    gl.glGenBuffersARB(1, &buffer);
    gl.glBindBufferARB(GL_PIXEL_PACK_BUFFER, buffer);
    gl.glBufferDataARB(GL_PIXEL_PACK_BUFFER, 16, nullptr, GL_STREAM_READ);

    std::vector<GLuint> read(pixels.size(), 0);
    EXPECT_TRUE(m_pWarden->DumpTexture(pContext, &texture, 16, 8, 0, read.data()));
    EXPECT_EQ(read, pixels);
    GLint nBound = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &nBound);
    EXPECT_EQ(nBound, static_cast<GLint>(buffer));
    gl.glBindBufferARB(GL_PIXEL_PACK_BUFFER, 0);
    gl.glDeleteBuffersARB(1, &buffer);
    Release(texture);
    m_pWarden->ReleaseSharedContext(pContext);
}

// While logging is off a read-back reads GL errors only where its result hangs on them: into the
// plug-in's own pack buffer, which GL refuses a read that does not fit (a heap address as offset into
// 64 bytes). Caller memory takes the read, a host's buffer set aside, with no glGetError at all.
TEST_F(RenderTargetTest, ReadBacksReadGLErrorsOnlyIntoThePluginsPackBuffer)
{
    const ScopedDynamicLog logOff(false);
    TextureHandle texture = Texture(m_pContext, "", 16, 8);
    std::vector<unsigned char> pixels(16 * 8 * 4);
    IGLBuffer2* pPluginBuffer = m_pWarden->CreateBuffer(m_pContext, "", 64, GL_STREAM_READ, 0, nullptr);
    ASSERT_NE(pPluginBuffer, nullptr);
    const ARBHelper& gl = *HolderOf(m_pContext);
    GLuint hostBuffer = 0;
    gl.glGenBuffersARB(1, &hostBuffer);
    const struct
    {
        const char* pszCase;
        GLuint hostBinding; // bound past the holder
        IGLBuffer2* pPluginBinding;
        bool bRead;
    } cases[] = {
        {"no pack buffer", 0, nullptr, true},
        {"the host's pack buffer", hostBuffer, nullptr, true},
        {"the plug-in's pack buffer", 0, pPluginBuffer, false},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(m_pContext->BindBuffer(GL_PIXEL_PACK_BUFFER, c.pPluginBinding)) << c.pszCase;
        if (c.hostBinding)
        {
            gl.glBindBufferARB(GL_PIXEL_PACK_BUFFER, c.hostBinding);
            gl.glBufferDataARB(GL_PIXEL_PACK_BUFFER, 16, nullptr, GL_STREAM_READ);
        }
        m_sim.ClearCalls();
        EXPECT_EQ(m_pWarden->DumpTexture(m_pContext, &texture, 16, 8, 0, pixels.data()), c.bRead) << c.pszCase;
        EXPECT_EQ(m_pWarden->ReadRenderTargetChannels(m_pContext, &texture, 16, 8, 0, pixels.data(), nullptr,
                                                      nullptr, nullptr),
                  c.bRead)
            << c.pszCase;
        EXPECT_EQ(m_sim.CallCount("glGetError") > 0, !c.bRead) << c.pszCase;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.pszCase;
        if (c.hostBinding)
            gl.glBindBufferARB(GL_PIXEL_PACK_BUFFER, 0);
    }
    ASSERT_TRUE(m_pContext->BindBuffer(GL_PIXEL_PACK_BUFFER, nullptr));
    gl.glDeleteBuffersARB(1, &hostBuffer);
    EXPECT_TRUE(m_pWarden->ReleaseBuffer(pPluginBuffer));
    Release(texture);
}

TEST_F(RenderTargetTest, ReadBacksRefuseBeforeAnyGLCall)
{
    TextureHandle texture = Texture(m_pContext, "", 16, 8);
    TextureHandle foreign = texture;
    foreign.pTexture = reinterpret_cast<IGLTexture2*>(&foreign);
    std::vector<unsigned char> pixels(16 * 8 * 4);
    unsigned char* p = pixels.data();
    const struct
    {
        const char* pszCase;
        IGLContext* pContext;
        TextureHandle* pHandle;
        int nRowBytes;
        void* pPixels;
    } cases[] = {
        {"null context", nullptr, &texture, 64, p},
        {"null handle", m_pContext, nullptr, 64, p},
        {"null pixels", m_pContext, &texture, 64, nullptr},
    };
    for (const auto& c : cases)
    {
        m_sim.ClearCalls();
        EXPECT_FALSE(m_pWarden->DumpTexture(c.pContext, c.pHandle, 16, 8, c.nRowBytes, c.pPixels)) << c.pszCase;
        EXPECT_FALSE(m_pWarden->ReadRenderTargetChannels(c.pContext, c.pHandle, 16, 8, c.nRowBytes, c.pPixels,
                                                         nullptr, nullptr, nullptr))
            << c.pszCase;
        EXPECT_EQ(GLCalls(), 0u) << c.pszCase;
    }
    m_sim.ClearCalls();
    EXPECT_FALSE(m_pWarden->SetRenderTarget(nullptr, &texture, 0, false, false));
    EXPECT_FALSE(m_pWarden->DumpMultisampledRT(nullptr, &texture));
    EXPECT_EQ(GLCalls(), 0u);
    EXPECT_FALSE(m_pWarden->SetRenderTarget(m_pContext, &foreign, 0, false, false)) << "not a texture of ours";
    EXPECT_FALSE(m_pWarden->DumpTexture(m_pContext, &foreign, 16, 8, 64, p)) << "not a texture of ours";
    EXPECT_EQ(m_sim.CallCount("glReadPixels") + AttachCalls(), 0);

    // A handle is caller memory: a size no framebuffer takes, a texture of a context that does not
    // share this one's names, and a texture whose GL name went with its host context's last use are
    // refused before any GL call.
    TextureHandle huge = texture;
    huge.nWidth = 0x7FFFFFFF;
    IGLContext* pStranger = NewContext();
    TextureHandle strangers = Texture(pStranger, "", 16, 8);
    const GLContext host(m_window.CreateContext(), m_window.DeviceContext());
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(host));
    IGLContext* pHost = m_pWarden->GetExternalContext(host);
    ASSERT_NE(pHost, nullptr);
    TextureHandle nameless = Texture(pHost, "", 16, 8);
    m_pWarden->ReleaseExternalContext(pHost);
    ASSERT_TRUE(m_pWarden->FinishUsingExternalContext(host));
    ASSERT_EQ(NameOf(nameless), 0u) << "cut loose with its host context's last use";
    ASSERT_TRUE(m_pContext->MakeCurrent());
    const struct
    {
        const char* pszCase;
        TextureHandle* pHandle;
    } handles[] = {{"huge", &huge}, {"another group's", &strangers}, {"nameless", &nameless}};
    for (const auto& c : handles)
    {
        m_sim.ClearCalls();
        EXPECT_FALSE(m_pWarden->SetRenderTarget(m_pContext, c.pHandle, 0, false, false)) << c.pszCase;
        EXPECT_FALSE(m_pWarden->DumpTexture(m_pContext, c.pHandle, 16, 8, 64, p)) << c.pszCase;
        EXPECT_FALSE(m_pWarden->ReadRenderTargetChannels(m_pContext, c.pHandle, 16, 8, 16, p, nullptr, nullptr,
                                                         nullptr))
            << c.pszCase;
        EXPECT_FALSE(m_pWarden->DumpMultisampledRT(m_pContext, c.pHandle)) << c.pszCase;
        EXPECT_EQ(GLCalls(), 0u) << c.pszCase;
    }
    m_pWarden->ReleaseTexture(&nameless);
    m_pWarden->ReleaseTexture(&strangers);
    m_pWarden->ReleaseSharedContext(pStranger);
    ASSERT_TRUE(m_pContext->MakeCurrent());

    // Rows shorter than the clipped width, or no whole number of pixels, would be overrun or skewed.
    const struct
    {
        int nDumpRowBytes;  // 4 bytes a pixel
        int nPlaneRowBytes; // 1 byte a value
    } shortRows[] = {{60, 15}, {-60, -15}, {66, 15}};
    for (const auto& rows : shortRows)
    {
        m_sim.ClearCalls();
        EXPECT_FALSE(m_pWarden->DumpTexture(m_pContext, &texture, 16, 8, rows.nDumpRowBytes, p)) << rows.nDumpRowBytes;
        EXPECT_FALSE(m_pWarden->ReadRenderTargetChannels(m_pContext, &texture, 16, 8, rows.nPlaneRowBytes, p, nullptr,
                                                         nullptr, nullptr))
            << rows.nPlaneRowBytes;
        EXPECT_EQ(m_sim.CallCount("glReadPixels"), 0) << rows.nDumpRowBytes;
    }
}

// The resolve blits between the read and the draw binding: a driver without the blit entry point
// (and so without the two bindings) gets a refusal, not a call through a null pointer.
TEST_F(RenderTargetTest, ResolveWithoutTheBlitEntryPointIsRefused)
{
    NewManager();
    m_sim.HideEntryPoint("glBlitFramebufferEXT");
    m_pContext = NewContext();
    ASSERT_FALSE(HolderOf(m_pContext)->m_bFramebufferBlit);
    ASSERT_TRUE(HolderOf(m_pContext)->m_bFramebufferMultisample);
    TextureHandle target = Texture(m_pContext, "", 16, 16);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 4, false, false));
    m_sim.ClearCalls();
    EXPECT_FALSE(m_pWarden->DumpMultisampledRT(m_pContext, &target));
    EXPECT_EQ(GLCalls(), 0u);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
    Release(target);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// Success means the drawing lands: a target that is not complete is refused with logging off too, and
// so is a sample count the driver's GL_MAX_SAMPLES does not reach (softpipe names the multisample
// extension and takes one sample).
TEST_F(RenderTargetTest, TargetThatCannotBeDrawnIntoIsRefused)
{
    GLuint bare = 0;
    glGenTextures(1, &bare);
    glBindTexture(GL_TEXTURE_2D, bare);
    IGLTexture2* pBare = m_pWarden->WrapTexture(m_pContext, bare);
    ASSERT_NE(pBare, nullptr);
    TextureHandle storageless = {pBare, PF_BGRA8, 16, 16, 16, 16, 0, 0, 0, 0};
    EXPECT_FALSE(m_pWarden->SetRenderTarget(m_pContext, &storageless, 0, false, false)) << "no storage";
    m_pWarden->ReleaseTexture(&storageless);
    glDeleteTextures(1, &bare);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));

    NewManager();
    ASSERT_TRUE(m_sim.SetLimit(GL_MAX_SAMPLES, 1));
    m_pContext = NewContext();
    TextureHandle target = Texture(m_pContext, "", 16, 16);
    EXPECT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 1, false, false));
    EXPECT_FALSE(m_pWarden->SetRenderTarget(m_pContext, &target, 4, false, false)) << "beyond GL_MAX_SAMPLES";
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
    Release(target);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// A context without separate draw and read bindings gives its framebuffer back emptied too: its depth
// render buffer goes back with it, and nothing keeps the context past the last release.
TEST_F(RenderTargetTest, GiveBackWithOneFramebufferBindingEmptiesTheFramebuffer)
{
    NewManager();
    m_sim.RemoveExtension("GL_EXT_framebuffer_blit");
    const int nContextsBefore = m_sim.LiveContexts();
    m_pContext = NewContext();
    ASSERT_FALSE(HolderOf(m_pContext)->m_bFramebufferBlit);
    TextureHandle target = Texture(m_pContext, "", 16, 16);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 0, true, false));
    // Given back while still the render target: the context's give-back empties the framebuffer.
    m_pWarden->ReleaseSharedContext(m_pContext);
    Release(target);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    m_pWarden->Free();
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Renderbuffers), 0);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Framebuffers), 0);
    EXPECT_EQ(m_sim.LiveContexts(), nContextsBefore);
}

// A read-back reads through a framebuffer of its own: the draw target, bound for reading too or the
// one binding of a context without EXT_framebuffer_blit, keeps its colour and depth attachments and
// stays bound, so the next clear lands in it and not in the texture read.
TEST_F(RenderTargetTest, ReadBackLeavesTheDrawTargetAsItWas)
{
    for (bool bBlit : {true, false})
    {
        NewManager();
        if (!bBlit)
            m_sim.RemoveExtension("GL_EXT_framebuffer_blit");
        m_pContext = NewContext();
        ASSERT_EQ(HolderOf(m_pContext)->m_bFramebufferBlit, bBlit);
        TextureHandle out = Texture(m_pContext, "", 16, 16);
        TextureHandle read = Texture(m_pContext, "", 16, 16);
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &out, 0, true, false)) << bBlit;
        if (bBlit)
        {
            ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &out, 0, true, true)) << "bound for reading too";
        }
        GLFrameBufferObject* pTarget = Bound(HolderOf(m_pContext)->DrawFramebufferTarget());
        ASSERT_NE(pTarget, nullptr);
        ASSERT_EQ(Bound(HolderOf(m_pContext)->ReadFramebufferTarget()), pTarget);
        std::vector<unsigned char> pixels(16 * 16 * 4);
        EXPECT_TRUE(m_pWarden->DumpTexture(m_pContext, &read, 16, 16, 0, pixels.data())) << bBlit;
        EXPECT_TRUE(m_pWarden->ReadRenderTargetChannels(m_pContext, &read, 16, 16, 0, pixels.data(), nullptr, nullptr,
                                                        nullptr))
            << bBlit;
        EXPECT_EQ(Bound(HolderOf(m_pContext)->DrawFramebufferTarget()), pTarget) << bBlit;
        EXPECT_EQ(pTarget->GetColorTexture(), NameOf(out)) << bBlit;
        EXPECT_NE(pTarget->GetAttachmentType(GL_DEPTH_ATTACHMENT), 0u) << bBlit << ": the depth buffer stays";
        GLint nDrawn = 0;
        glGetIntegerv(bBlit ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &nDrawn);
        EXPECT_EQ(static_cast<GLuint>(nDrawn), pTarget->m_nId) << bBlit;
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
        Release(out);
        Release(read);
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden)) << bBlit;
    }
}

TEST_F(RenderTargetTest, EveryFramebufferAndRenderBufferGoesBackAndNoneOutlivesTheLastRelease)
{
    TextureHandle target = Texture(m_pContext, "", 64, 64);
    TextureHandle read = Texture(m_pContext, "", 64, 64);
    std::vector<unsigned char> pixels(64 * 64 * 4);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 4, true, false));
    ASSERT_TRUE(m_pWarden->DumpMultisampledRT(m_pContext, &target));
    ASSERT_TRUE(m_pWarden->DumpTexture(m_pContext, &read, 64, 64, 0, pixels.data()));
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 0, true, false));
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    Release(target);
    Release(read);
    m_pWarden->ReleaseSharedContext(m_pContext);
    EXPECT_EQ(Bound(GL_DRAW_FRAMEBUFFER), nullptr);
    EXPECT_EQ(Bound(GL_READ_FRAMEBUFFER), nullptr);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    m_pWarden->Release();
    for (SimGLObject kind : {SimGLObject::Framebuffers, SimGLObject::Renderbuffers, SimGLObject::Textures})
        EXPECT_EQ(m_sim.LiveObjects(kind), 0) << static_cast<int>(kind);
    m_pWarden->AddRef();
}

TEST_F(RenderTargetTest, ReleaseWithTheContextNotCurrentLeavesNoneCurrent)
{
    TextureHandle target = Texture(m_pContext, "", 32, 32);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 4, true, false));
    Release(target);
    wglMakeCurrent(nullptr, nullptr);
    m_pWarden->ReleaseSharedContext(m_pContext);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(Bound(GL_DRAW_FRAMEBUFFER), nullptr) << "given back on its own context all the same";
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

TEST_F(RenderTargetTest, FramebufferForgetsATextureTheCacheDeletedWhoseNameCameBack)
{
    m_sim.ReuseNames();
    TextureHandle first = Texture(m_pContext, "", 32, 32);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &first, 0, false, false));
    GLFrameBufferObject* pFramebuffer = Bound(GL_DRAW_FRAMEBUFFER);
    ASSERT_NE(pFramebuffer, nullptr);
    const GLuint nName = NameOf(first);
    // The texture goes back while still the render target, and a clear deletes it.
    Release(first);
    m_pWarden->ClearUnusedResourcesFromCache(m_pContext, RESOURCE_KIND_TEXTURES);
    TextureHandle second = Texture(m_pContext, "", 32, 32);
    ASSERT_EQ(NameOf(second), nName) << "GL hands the freed name out again";
    m_sim.ClearCalls();
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &second, 0, false, false));
    EXPECT_EQ(Bound(GL_DRAW_FRAMEBUFFER), pFramebuffer);
    EXPECT_EQ(m_sim.CallCount("glFramebufferTexture2DEXT"), 1) << "the new texture is attached for real";
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// Two unshared contexts give out the same texture names, each from its own namespace: deleting one
// context's texture must leave the other context's framebuffer records alone, or the other's release
// would skip the detach and its framebuffer would go on drawing into the texture's next user.
TEST_F(RenderTargetTest, DeletedTextureIsForgottenOnlyByFramebuffersOfItsShareGroup)
{
    IGLContext* pOther = NewContext();
    ASSERT_NE(pOther, nullptr);
    TextureHandle others = Texture(pOther, "", 16, 16);
    TextureHandle target = Texture(m_pContext, "", 16, 16);
    ASSERT_EQ(NameOf(others), NameOf(target)) << "the fixture needs the same name in both namespaces";
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 0, false, false));

    Release(others);
    m_pWarden->ClearUnusedResourcesFromCache(pOther, RESOURCE_KIND_TEXTURES);
    ASSERT_EQ(Bound(GL_DRAW_FRAMEBUFFER)->GetColorTexture(), NameOf(target)) << "still attached here";

    GLFrameBufferObject* pFramebuffer = Bound(GL_DRAW_FRAMEBUFFER);
    Release(target);
    EXPECT_EQ(pFramebuffer->GetAttachmentType(GL_COLOR_ATTACHMENT0), 0u) << "the release detached it";
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    m_pWarden->ReleaseSharedContext(pOther);
}

TEST_F(RenderTargetTest, EvictionDuringADetachDeletesNothingStillInUse)
{
    // A budget so small that every give-back trims: each render buffer given back by a detach is
    // deleted at once, while the framebuffer it came from stays intact and usable.
    NewManager();
    UseBudgetFromFreeMemory(10);
    m_pContext = NewContext();
    TextureHandle target = Texture(m_pContext, "", 64, 64);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 4, true, false));
    GLFrameBufferObject* pFramebuffer = Bound(GL_DRAW_FRAMEBUFFER);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 0, false, false));
    EXPECT_EQ(Bound(GL_DRAW_FRAMEBUFFER), pFramebuffer);
    EXPECT_EQ(pFramebuffer->GetColorTexture(), NameOf(target));
    EXPECT_EQ(pFramebuffer->GetAttachmentType(GL_DEPTH_ATTACHMENT), 0u);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Renderbuffers), 0) << "the multisampled pair went over budget";
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Framebuffers), 1) << "the framebuffer in use stays";
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    // Giving the context back empties and gives back its framebuffer, which the trim then deletes.
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 4, true, false));
    m_pWarden->ReleaseSharedContext(m_pContext);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Framebuffers) + m_sim.LiveObjects(SimGLObject::Renderbuffers), 0);
}

// The owner keeps its context current while another thread gives its render target back: the
// framebuffer still draws into the texture until the owner's next operation on that context detaches
// it (colour and depth), and only then is the texture, or its depth buffer, anyone's to have again.
TEST_F(RenderTargetTest, TargetGivenBackOnAnotherThreadIsDetachedByTheOwnersNextOperation)
{
    const struct
    {
        const char* pszOperation;
        bool bRequest; // otherwise a render target without depth
    } operations[] = {{"a request of the target's description", true}, {"another render target", false}};
    for (const auto& next : operations)
    {
        NewManager();
        m_pContext = NewContext();
        TextureHandle target = Texture(m_pContext, "", 64, 64);
        TextureHandle other = Texture(m_pContext, "", 64, 64);
        const GLuint nTarget = NameOf(target);
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 0, true, false));
        GLFrameBufferObject* pFramebuffer = Bound(GL_DRAW_FRAMEBUFFER);
        ASSERT_NE(pFramebuffer->GetAttachedRenderBuffer(GL_DEPTH_ATTACHMENT), nullptr);
        OnAnotherThread([&] { Release(target); });
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden)) << next.pszOperation;

        TextureHandle served = {};
        if (next.bRequest)
        {
            served = Texture(m_pContext, "", 64, 64);
        }
        else
        {
            ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &other, 0, false, false));
        }
        EXPECT_NE(pFramebuffer->GetColorTexture(), nTarget) << next.pszOperation;
        EXPECT_EQ(pFramebuffer->GetAttachmentType(GL_DEPTH_ATTACHMENT), 0u) << next.pszOperation;
        if (next.bRequest)
        {
            EXPECT_NE(pFramebuffer->GetColorTexture(), NameOf(served)) << "served while still the draw target";
        }
        const ResourceWardenStatistics held = Statistics();
        // other, and the texture the request served.
        EXPECT_EQ(held.anHandedOut[WARDEN_KIND_TEXTURES], next.bRequest ? 2 : 1) << next.pszOperation;
        EXPECT_EQ(held.anHandedOut[WARDEN_KIND_RENDERBUFFERS], 0) << next.pszOperation << ": the depth buffer is back";
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden)) << next.pszOperation;
        Release(served);
        Release(other);
    }
}

// The detach still waits when the owner lets go of its context: giving the context back (while
// current, as a plug-in does) runs it there; otherwise, with none current on the owner's thread, a pass
// over every context, a clear or the age pass, makes the context current for it. The texture and its
// depth buffer are idle again; a pass deletes nothing of a context a caller holds.
TEST_F(RenderTargetTest, DetachThatWaitedRunsOnceTheOwnerLetsGoOfItsContext)
{
    enum class LetGo
    {
        GiveContextBack,
        ThenClear,
        ThenAgePass,
    };
    const struct
    {
        const char* pszCase;
        LetGo letGo;
    } cases[] = {{"context given back", LetGo::GiveContextBack},
                 {"clear", LetGo::ThenClear},
                 {"age pass", LetGo::ThenAgePass}};
    for (const auto& c : cases)
    {
        NewManager();
        SetNow(100000);
        IGLContext* pOther = NewContext();
        m_pContext = NewContext();
        TextureHandle target = Texture(m_pContext, "", 64, 64);
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 0, true, false));
        GLFrameBufferObject* pFramebuffer = Bound(GL_DRAW_FRAMEBUFFER);
        OnAnotherThread([&] { Release(target); });

        HGLRC hCurrentAfter = nullptr;
        if (c.letGo == LetGo::GiveContextBack)
        {
            m_pWarden->ReleaseSharedContext(m_pContext);
            hCurrentAfter = ContextOf(m_pContext);
        }
        else
        {
            ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
        }
        if (c.letGo == LetGo::ThenClear)
        {
            m_pWarden->ClearUnusedResourcesFromCache(nullptr, RESOURCE_KIND_TEXTURES | RESOURCE_KIND_RENDER_BUFFERS);
        }
        else if (c.letGo == LetGo::ThenAgePass)
        {
            ASSERT_TRUE(pOther->MakeCurrent());
            SetNow(100000 + 61000);
            Release(Texture(pOther, "", 8, 8));
            hCurrentAfter = ContextOf(pOther);
        }
        EXPECT_EQ(pFramebuffer->GetAttachmentType(GL_COLOR_ATTACHMENT0), 0u) << c.pszCase;
        EXPECT_EQ(pFramebuffer->GetAttachmentType(GL_DEPTH_ATTACHMENT), 0u) << c.pszCase;
        const ResourceWardenStatistics held = Statistics();
        EXPECT_EQ(held.anHandedOut[WARDEN_KIND_TEXTURES], 0) << c.pszCase;
        EXPECT_EQ(held.anHandedOut[WARDEN_KIND_RENDERBUFFERS], 0) << c.pszCase;
        EXPECT_EQ(wglGetCurrentContext(), hCurrentAfter) << c.pszCase;
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden)) << c.pszCase;
    }
}
} // namespace
