// Shared contexts on Mesa under Wine, as a plug-in sees them through LoadLibrary: a texture made with
// plain GL in the manager's context is a texture of the plug-in's own context, and two threads each
// work in a shared context of their own at the same time.
#include "support/DriverFeatures.h"
#include "support/GLTestWindow.h"
#include "support/InvisibleWindows.h"
#include "support/PluginTest.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr GLsizei kSide = 8;

std::vector<GLuint> Pixels(GLuint base)
{
    std::vector<GLuint> pixels(kSide * kSide);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = base + static_cast<GLuint>(i);
    return pixels;
}

// A texture of the current context holding pixels.
GLuint MakeTexture(const std::vector<GLuint>& pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    // Another context sees the upload only once this context's commands are done.
    glFinish();
    return texture;
}

std::vector<GLuint> ReadTexture(GLuint texture)
{
    std::vector<GLuint> pixels(kSide * kSide);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The plug-in's side: a window of its own with a context current on it.
class PluginContext
{
public:
    PluginContext()
    {
        if (m_window.Create())
            m_hRC = m_window.MakeCurrentContext();
    }
    ~PluginContext() { wglMakeCurrent(nullptr, nullptr); }
    PluginContext(const PluginContext&) = delete;
    PluginContext& operator=(const PluginContext&) = delete;

    bool IsReady() const { return m_hRC && wglGetCurrentContext() == m_hRC; }
    GLContext Context() const { return GLContext(m_hRC, m_window.DeviceContext()); }
    bool MakeCurrent() const { return wglMakeCurrent(m_window.DeviceContext(), m_hRC) != FALSE; }

private:
    GLTestWindow m_window;
    HGLRC m_hRC = nullptr;
};

class SharedContextRealTest : public PluginTest
{
};

TEST_F(SharedContextRealTest, TextureMadeInTheSharedContextIsThePluginsToo)
{
    PluginContext plugin;
    ASSERT_TRUE(plugin.IsReady());

    IGLContext* pShared = m_pWarden->GetSharedContext(GLContext(plugin.Context().GetRC(), nullptr));
    ASSERT_NE(pShared, nullptr);
    ASSERT_EQ(wglGetCurrentContext(), pShared->GetContext()->GetRC());
    const std::vector<GLuint> pixels = Pixels(0x10203000);
    const GLuint texture = MakeTexture(pixels);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_TRUE(plugin.MakeCurrent());
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_EQ(ReadTexture(texture), pixels);
    glDeleteTextures(1, &texture);
    m_pWarden->ReleaseSharedContext(pShared);
}

// A texture of the manager's context A, filled while the context B made to share A's names is
// current: the upload goes through B's bindings and the texture holds the new pixels.
TEST_F(SharedContextRealTest, TextureFilledWhileAContextOfItsShareGroupIsCurrentTakesThePixels)
{
    IGLContext* pFirst = m_pWarden->GetSharedContext(GLContext());
    ASSERT_NE(pFirst, nullptr);
    ASSERT_TRUE(pFirst->MakeCurrent());
    IGLContext* pSecond = m_pWarden->GetSharedContext(GLContext(pFirst->GetContext()->GetRC(), nullptr));
    ASSERT_NE(pSecond, nullptr);
    ASSERT_TRUE(pFirst->MakeCurrent());
    const std::vector<GLuint> first = Pixels(0x01000000);
    TextureHandle texture = m_pWarden->CreateTexture(pFirst, "", kSide, kSide, 0, first.data(), 0, 0, nullptr);
    ASSERT_NE(texture.pTexture, nullptr);
    glFinish();

    ASSERT_TRUE(pSecond->MakeCurrent());
    const std::vector<GLuint> second = Pixels(0x0A0B0C00);
    EXPECT_TRUE(texture.pTexture->SetData(0, second.data(), 0));
    glFinish();
    EXPECT_EQ(ReadTexture(texture.pTexture->GetId()), second) << "read in the second context";
    ASSERT_TRUE(pFirst->MakeCurrent());
    EXPECT_EQ(ReadTexture(texture.pTexture->GetId()), second) << "and in the first";

    m_pWarden->ReleaseTexture(&texture);
    m_pWarden->ReleaseSharedContext(pFirst);
    m_pWarden->ReleaseSharedContext(pSecond);
    wglMakeCurrent(nullptr, nullptr);
}

TEST_F(SharedContextRealTest, TwoThreadsWorkInTheirSharedContextsAtOnce)
{
    struct ThreadResult
    {
        bool bGotContext = false;
        bool bSeenInOwnContext = false;
        std::vector<GLuint> readInShared;
        std::vector<GLuint> readInOwn;
    };
    ThreadResult results[2];
    std::atomic<int> nHolding(0);
    // The window belongs to the thread that makes it and dies with that thread; made here, it
    // outlives the workers.
    m_library.ContextWarden()->EnsureHiddenWindow();
    const auto work = [&](int nThread) {
        ThreadResult& result = results[nThread];
        PluginContext plugin;
        if (!plugin.IsReady())
            return;
        // On the plug-in's own device context this time.
        IGLContext* pShared = m_pWarden->GetSharedContext(plugin.Context());
        result.bGotContext = pShared && wglGetCurrentContext() == pShared->GetContext()->GetRC();
        ++nHolding;
        // Both threads hold their contexts before either works in its own.
        while (nHolding.load() < 2)
            Sleep(1);
        if (!result.bGotContext)
            return;
        const GLuint texture = MakeTexture(Pixels(0x01000000u * (nThread + 1)));
        result.readInShared = ReadTexture(texture);
        m_pWarden->ReleaseSharedContext(pShared);
        if (plugin.MakeCurrent())
        {
            result.bSeenInOwnContext = glIsTexture(texture) != GL_FALSE;
            result.readInOwn = ReadTexture(texture);
            glDeleteTextures(1, &texture);
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();

    for (int nThread = 0; nThread < 2; ++nThread)
    {
        const std::vector<GLuint> expected = Pixels(0x01000000u * (nThread + 1));
        EXPECT_TRUE(results[nThread].bGotContext) << nThread;
        EXPECT_EQ(results[nThread].readInShared, expected) << nThread;
        EXPECT_TRUE(results[nThread].bSeenInOwnContext) << nThread;
        EXPECT_EQ(results[nThread].readInOwn, expected) << nThread;
    }
}

// Eight plug-ins on threads of their own name the same host context in turn: each makes it current,
// works, gives everything back while it is current and ends with it still current. Under Wine a thread
// that ends with a context current keeps it current for good, so no later thread could make it current
// and no teardown delete it: the library lets go of it as the thread ends, and after a clear and the
// last release no window of the manager's is left, in this cycle or the next.
TEST_F(SharedContextRealTest, ThreadsEndingWithTheSharedContextCurrentLeaveItUsable)
{
    PluginContext host;
    ASSERT_TRUE(host.IsReady());
    for (int nCycle = 0; nCycle < 2; ++nCycle)
    {
        int nDone = 0;
        for (int nTurn = 0; nTurn < 8; ++nTurn)
            std::thread([&] {
                IGLContext* pContext = m_pWarden->GetSharedContext(GLContext(host.Context().GetRC(), nullptr));
                if (!pContext)
                    return;
                const bool bCurrent = pContext->MakeCurrent();
                TextureHandle texture = m_pWarden->CreateTexture(pContext, "", kSide, kSide, 0, nullptr, 0, 0, nullptr);
                IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pContext, "", 64, GL_STATIC_DRAW, 0, nullptr);
                IGLQueryObject* pQuery = m_pWarden->CreateQueryObject(pContext, "", nullptr);
                // A driver without occlusion queries gets none.
                const bool bQueryAsExpected = (pQuery != nullptr) == DriverNames("GL_ARB_occlusion_query");
                nDone += bCurrent && texture.pTexture && pBuffer && bQueryAsExpected ? 1 : 0;
                m_pWarden->ReleaseTexture(&texture);
                m_pWarden->ReleaseBuffer(pBuffer);
                m_pWarden->ReleaseQueryObject(pQuery);
                m_pWarden->ReleaseSharedContext(pContext);
            }).join();
        EXPECT_EQ(nDone, 8) << "cycle " << nCycle;
        m_pWarden->ClearUnusedResourcesFromCache(nullptr, 0xFF);
        EXPECT_EQ(m_pWarden->Release(), 0u) << nCycle;
        EXPECT_TRUE(FindInvisibleWindows().empty()) << "cycle " << nCycle;
        m_pWarden->AddRef();
        ASSERT_TRUE(host.MakeCurrent());
    }
}
} // namespace
