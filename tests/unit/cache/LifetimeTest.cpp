// Object lifetimes across the contexts that made them, on the simulated driver: a made context whose
// objects are still handed out is kept by teardown; a host context's objects still handed out at its
// last use lose their holder, and their release deletes only the wrapper; an object that lost its GL
// name is never handed out again.
#include "CacheFixture.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <thread>

namespace
{
class LifetimeTest : public CacheTest
{
};

TEST_F(LifetimeTest, MadeContextWithAnObjectStillOutSurvivesTheLastRelease)
{
    IGLContext* pContext = NewContext();
    TextureHandle texture = Texture(pContext, "", 16, 16);
    ASSERT_NE(texture.pTexture, nullptr);
    wglMakeCurrent(nullptr, nullptr);
    m_pWarden->ReleaseSharedContext(pContext);
    const int nContexts = m_sim.LiveContexts();
    {
        LogCapture log;
        EXPECT_EQ(m_pWarden->Release(), 0u);
        EXPECT_EQ(log.Count("We did not destroy all contexts."), 1);
    }
    EXPECT_EQ(m_sim.LiveContexts(), nContexts) << "the texture's context stays for it";
    EXPECT_EQ(InvisibleWindowCount(), 1u);

    // The texture's later release finds its holder alive; then nothing holds the context any more.
    Release(texture);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    m_pWarden->Free();
    EXPECT_EQ(m_sim.LiveContexts(), nContexts - 1);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
    EXPECT_EQ(InvisibleWindowCount(), 0u);
    m_pWarden->AddRef();
}

TEST_F(LifetimeTest, HostContextsObjectsStillOutOutliveItsHolderAndGoWithTheirRelease)
{
    const GLContext host = PluginContext();
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(host));
    IGLContext* pHolder = m_pWarden->GetExternalContext(host);
    ASSERT_NE(pHolder, nullptr);
    TextureHandle texture = Texture(pHolder, "", 16, 16);
    IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pHolder, "", 64, GL_STATIC_DRAW, 0, nullptr);
    IGLQueryObject* pQuery = m_pWarden->CreateQueryObject(pHolder, "", nullptr);
    IGLShader* pShader = m_pWarden->CreateShader(pHolder, kVertexSource, kFragmentSource, nullptr, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0);
    ASSERT_TRUE(texture.pTexture && pBuffer && pQuery && pShader);
    IGLTexture2* pWrapped = m_pWarden->WrapTexture(pHolder, NameOf(Texture(pHolder, "host's own", 8, 8)));
    ASSERT_NE(pWrapped, nullptr);
    m_pWarden->ReleaseExternalContext(pHolder);

    // The last use ends while the plug-in still holds them: the holder goes, the objects stay out.
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(host));
    EXPECT_EQ(m_pWarden->GetExternalUseCount(host), -1);
    EXPECT_FALSE(texture.pTexture->SetFilter(GL_LINEAR)) << "a texture without its holder refuses work";
    EXPECT_FALSE(pBuffer->Bind(GL_ARRAY_BUFFER));
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));

    // Their releases touch no holder and no GL name of the host's, and leave nothing in the cache.
    m_sim.ClearCalls();
    Release(texture);
    EXPECT_TRUE(m_pWarden->ReleaseBuffer(pBuffer));
    EXPECT_TRUE(m_pWarden->ReleaseQueryObject(pQuery));
    EXPECT_TRUE(m_pWarden->ReleaseShader(pShader));
    TextureHandle wrapped = {};
    wrapped.pTexture = pWrapped;
    m_pWarden->ReleaseTexture(&wrapped);
    for (const std::string& line : m_sim.CallLog())
        EXPECT_EQ(line.rfind("gl", 0), std::string::npos) << line;
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    EXPECT_EQ(m_pWarden->GetCacheSize(), 0);
}

TEST_F(LifetimeTest, UnloadDeletesEverythingMadeHeldOrNot)
{
    IGLContext* pHeld = NewContext();
    TextureHandle texture = Texture(pHeld, "", 16, 16);
    IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pHeld, "", 64, GL_STATIC_DRAW, 0, nullptr);
    ASSERT_TRUE(texture.pTexture && pBuffer);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(pHeld, &texture, 4, true, false));
    IGLContext* pIdle = NewContext();
    m_pWarden->ReleaseSharedContext(pIdle);
    const GLContext host = PluginContext();
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(host));
    const int nPluginsOwn = 1;

    LogCapture log;
    m_pWarden->Unload();
    // The texture, the buffer, the render target's framebuffer and two render buffers; the held
    // context and the host's.
    EXPECT_EQ(log.Count("Unloaded while plug-ins still held 5 objects and 2 contexts; all deleted"), 1);
    EXPECT_EQ(m_sim.LiveContexts(), nPluginsOwn) << "only the host's own context is left";
    for (SimGLObject kind : {SimGLObject::Textures, SimGLObject::Buffers, SimGLObject::Framebuffers,
                             SimGLObject::Renderbuffers})
        EXPECT_EQ(m_sim.LiveObjects(kind), 0) << static_cast<int>(kind);
    EXPECT_EQ(InvisibleWindowCount(), 0u);
    EXPECT_EQ(m_pWarden->GetExternalUseCount(host), -1);
    EXPECT_FALSE(m_pWarden->HasContextLock(host));
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    EXPECT_EQ(m_pWarden->GetCacheSize(), 0);
}

TEST_F(LifetimeTest, ObjectThatLostItsNameIsForgottenAtReleaseAndNeverHandedOutAgain)
{
    IGLContext* pContext = NewContext();
    TextureHandle first = Texture(pContext, "", 16, 16);
    ASSERT_NE(first.pTexture, nullptr);
    const std::vector<unsigned char> pixels(16 * 16 * 4, 7);
    {
        // An error seen while logging costs the texture its GL name.
        LogCapture log;
        m_sim.QueueError(GL_INVALID_OPERATION);
        EXPECT_FALSE(first.pTexture->SetData(PF_BGRA8, pixels.data(), 0));
    }
    ASSERT_EQ(NameOf(first), 0u);
    IGLTexture2* pLost = first.pTexture;
    Release(first);
    EXPECT_EQ(m_pWarden->GetCacheSize(), 0) << "its charge went with it";
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));

    TextureHandle second = Texture(pContext, "", 16, 16);
    ASSERT_NE(second.pTexture, nullptr);
    EXPECT_NE(NameOf(second), 0u) << "a usable texture";
    EXPECT_TRUE(second.pTexture != pLost || NameOf(second) != 0);
    Release(second);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}
} // namespace

namespace
{
class GiveBackTest : public CacheTest
{
};

// A clear by context covers every record of that context, wherever it stands in the list: going back
// to the caller's own context on the way takes it from nobody.
TEST_F(GiveBackTest, ClearOfTheCallersContextTakesItsRecordsBehindAnotherContexts)
{
    IGLContext* pOther = NewContext();
    TextureHandle other = Texture(pOther, "", 8, 8);
    Release(other);
    m_pWarden->ReleaseSharedContext(pOther);
    IGLContext* pCaller = NewContext();
    TextureHandle own = Texture(pCaller, "", 8, 8);
    const GLuint nOwn = NameOf(own);
    Release(own);
    m_sim.ClearCalls();
    m_pWarden->ClearUnusedResourcesFromCache(pCaller, RESOURCE_KIND_TEXTURES);
    const std::vector<std::string> deletions = Deletions();
    EXPECT_NE(std::find(deletions.begin(), deletions.end(), TextureDeletion(nOwn)), deletions.end());
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
    EXPECT_EQ(wglGetCurrentContext(), ContextOf(pCaller));
}

TEST_F(GiveBackTest, GivenBackObjectsAreCleanForTheirNextUser)
{
    IGLContext* pContext = NewContext();
    IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pContext, "", 64, GL_DYNAMIC_DRAW, 0, nullptr);
    ASSERT_TRUE(pBuffer && pBuffer->Bind(GL_ARRAY_BUFFER));
    ASSERT_NE(pBuffer->Map(false, true), nullptr);
    EXPECT_TRUE(m_pWarden->ReleaseBuffer(pBuffer)) << "given back still mapped";
    IGLBuffer2* pAgain = m_pWarden->CreateBuffer(pContext, "", 64, GL_DYNAMIC_DRAW, 0, nullptr);
    ASSERT_EQ(pAgain, pBuffer);
    const unsigned char data[16] = {1, 2, 3};
    ASSERT_TRUE(pAgain->Bind(GL_ARRAY_BUFFER));
    EXPECT_TRUE(pAgain->SetSubData(0, sizeof data, data)) << "the next user's copy is not refused";
    m_pWarden->ReleaseBuffer(pAgain);

    IGLQueryObject* pQuery = m_pWarden->CreateQueryObject(pContext, "", nullptr);
    ASSERT_TRUE(pQuery && pQuery->Begin(GL_SAMPLES_PASSED));
    EXPECT_TRUE(m_pWarden->ReleaseQueryObject(pQuery)) << "given back still running";
    EXPECT_EQ(HolderOf(pContext)->GetRunningQuery(GL_SAMPLES_PASSED), nullptr);
    IGLQueryObject* pNext = m_pWarden->CreateQueryObject(pContext, "", nullptr);
    ASSERT_EQ(pNext, pQuery);
    EXPECT_TRUE(pNext->Begin(GL_SAMPLES_PASSED)) << "the context counts samples again";
    EXPECT_TRUE(pNext->End());
    m_pWarden->ReleaseQueryObject(pNext);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

TEST_F(GiveBackTest, WrapRefusesANameThatIsNoTextureWithoutMakingOne)
{
    IGLContext* pContext = NewContext();
    const GLuint nNotATexture = 4242;
    EXPECT_EQ(m_pWarden->WrapTexture(pContext, nNotATexture), nullptr);
    EXPECT_FALSE(glIsTexture(nNotATexture));
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
}

TEST_F(GiveBackTest, ReleaseOfABorrowedContextThatMatchesNoGetChangesNothing)
{
    const GLContext host = PluginContext();
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(host));
    IGLContext* pHolder = m_pWarden->GetExternalContext(host);
    ASSERT_NE(pHolder, nullptr);
    m_pWarden->ReleaseExternalContext(pHolder);
    EXPECT_EQ(m_pWarden->GetExternalUseCount(host), 1);
    m_sim.ClearCalls();
    {
        LogCapture log;
        m_pWarden->ReleaseExternalContext(pHolder);
        EXPECT_EQ(log.Count("Cannot find external context in list on end"), 1);
    }
    EXPECT_EQ(m_sim.CallCount("glPopAttrib"), 0) << "the host's attribute stack is not popped again";
    EXPECT_EQ(m_pWarden->GetExternalUseCount(host), 1) << "the host's own use stays";
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(host));
}
} // namespace

namespace
{
class ContextOfTheRequestTest : public CacheTest
{
};

// A request or a release for a context that is not current here runs on that context, and the
// caller's current context is put back; a context current on another thread makes it fail.
TEST_F(ContextOfTheRequestTest, ObjectsAreMadeAndGivenBackOnTheirOwnContext)
{
    IGLContext* pTarget = NewContext();
    IGLContext* pCaller = NewContext();
    ASSERT_TRUE(pCaller->MakeCurrent());
    TextureHandle texture = Texture(pTarget, "", 8, 8);
    ASSERT_NE(texture.pTexture, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), ContextOf(pCaller)) << "the caller's context is put back";
    ASSERT_TRUE(pTarget->MakeCurrent());
    EXPECT_TRUE(glIsTexture(NameOf(texture))) << "made in the context it was asked for";
    ASSERT_TRUE(pCaller->MakeCurrent());
    EXPECT_FALSE(glIsTexture(NameOf(texture))) << "not in the caller's";

    IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pTarget, "", 64, GL_STATIC_DRAW, 0, nullptr);
    ASSERT_NE(pBuffer, nullptr);
    Release(texture);
    EXPECT_TRUE(m_pWarden->ReleaseBuffer(pBuffer));
    EXPECT_EQ(wglGetCurrentContext(), ContextOf(pCaller));
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));

    // Current on another thread, the context cannot be borrowed: the request fails and changes nothing.
    HANDLE hHeld = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        pTarget->MakeCurrent();
        SetEvent(hHeld);
        WaitForSingleObject(hDone, INFINITE);
        wglMakeCurrent(nullptr, nullptr);
    });
    WaitForSingleObject(hHeld, INFINITE);
    EXPECT_EQ(Texture(pTarget, "", 4, 4).pTexture, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), ContextOf(pCaller));
    SetEvent(hDone);
    other.join();
    CloseHandle(hHeld);
    CloseHandle(hDone);
}
} // namespace
