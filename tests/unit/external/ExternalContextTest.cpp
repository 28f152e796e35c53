// External contexts on the simulated driver: use counts through starts, gets, releases and finishes; a
// second plug-in on the same host context; where the holder is initialised and which context each
// thread is left with; make-current retried while WGL reports the context busy; what the last use
// deletes, and a last use that cannot clean up; the host's state around a use; and the contexts and
// holders that are refused.
#include "ExternalContextFixture.h"

#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "PixelFormatCode.h"
#include "support/HostStateSnapshot.h"
#include "support/GLTestWindow.h"
#include "support/LogCapture.h"

#include <functional>
#include <vector>

namespace
{
// One script on one host context: every row starts from the count the row before it left, so rows
// cannot be moved or dropped alone.
TEST_F(ExternalContextTest, UseCountsFollowStartsGetsReleasesAndFinishes)
{
    enum class Op
    {
        Start,
        Finish,
        Get,
        Release
    };
    struct Step
    {
        const char* pszName;
        Op op;
        bool bResult;
        int nUseCount; // -1: no record
        // WithHost puts the context handle into the text; a message without a placeholder passes
        // through unchanged.
        const char* pszMessage;
    };
    // The count runs 1, 2, 1, 2, 1, gone, gone, 1, gone. A get counts like a start and a release
    // like a finish, which is why they log the same messages, and why a get needs no start before
    // it.
    const Step steps[] = {
        {"first start registers", Op::Start, true, 1, "Start using 0x%d, ref 1"},
        {"second start adds a use", Op::Start, true, 2, "Start using 0x%d, ref 2"},
        {"finish drops one", Op::Finish, true, 1, "Finish using 0x%d, ref 1"},
        {"get adds a use", Op::Get, true, 2, "Start using 0x%d, ref 2"},
        {"release drops it", Op::Release, true, 1, "Finish using 0x%d, ref 1"},
        {"last finish removes the record", Op::Finish, true, -1, "Finish using 0x%d, ref 0"},
        {"finish once more", Op::Finish, false, -1, "External context is not NULL but not found on finish"},
        {"get registers the context again", Op::Get, true, 1, "Start using 0x%d, ref 1"},
        {"release of the only use removes it", Op::Release, true, -1, "Finish using 0x%d, ref 0"},
    };
    // Lives outside the loop because a Get row fills it and a later Release row hands it back.
    IGLContext* pHolder = nullptr;
    for (const Step& step : steps)
    {
        // A fresh capture for each step, so the count of 1 below refers to this step's message and
        // not to an equal one from an earlier row.
        LogCapture log;
        // Stays true for Release, which returns nothing.
        bool bResult = true;
        switch (step.op)
        {
        case Op::Start:
            bResult = m_pWarden->StartUsingExternalContext(m_host);
            break;
        case Op::Finish:
            bResult = m_pWarden->FinishUsingExternalContext(m_host);
            break;
        case Op::Get:
            pHolder = m_pWarden->GetExternalContext(m_host);
            bResult = pHolder != nullptr;
            break;
        case Op::Release:
            m_pWarden->ReleaseExternalContext(pHolder);
            break;
        }
        EXPECT_EQ(bResult, step.bResult) << step.pszName;
        EXPECT_EQ(UseCount(m_host), step.nUseCount) << step.pszName;
        EXPECT_EQ(log.Count(WithHost(step.pszMessage)), 1) << step.pszName;
        EXPECT_TRUE(NoScopeLeftOpen()) << step.pszName;
        // A get leaves the host's context current for its caller; after each of the other steps
        // the thread is back on the plug-in's own.
        const HGLRC hExpected = step.op == Op::Get ? m_host.GetRC() : m_plugin.GetRC();
        EXPECT_EQ(wglGetCurrentContext(), hExpected) << step.pszName;
    }
    // Counted after the record was removed twice: removing a record must leave the host's
    // rendering context alive.
    EXPECT_EQ(m_sim.CallCount("wglDeleteContext"), 0) << "the host's context is the host's";
}

// Two plug-ins name the same rendering context with different device contexts. The record belongs
// to the rendering context, so both add to one count and get one holder.
TEST_F(ExternalContextTest, SecondPluginOnTheSameHostContextSharesTheRecord)
{
    HiddenGLWindow otherWindow;
    ASSERT_TRUE(otherWindow.Create());
    // Same rendering context handle as m_host, paired with the device context of another window.
    const GLContext viaOtherDC(m_host.GetRC(), otherWindow.DeviceContext());

    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(viaOtherDC));
    // Asked through m_host, yet the start made through the other window is counted too.
    EXPECT_EQ(UseCount(m_host), 2);

    IGLContext* pFirst = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pFirst, nullptr);
    m_pWarden->ReleaseExternalContext(pFirst);
    IGLContext* pSecond = m_pWarden->GetExternalContext(viaOtherDC);
    EXPECT_EQ(pSecond, pFirst);
    // Sharing the holder must not mean sharing the device context: the second caller wants to draw
    // in its own window, not in the one the record was registered with.
    EXPECT_EQ(wglGetCurrentDC(), otherWindow.DeviceContext()) << "made current the way its caller named it";
    m_pWarden->ReleaseExternalContext(pSecond);

    // A use started through one device context leaves the other's count intact: 2 falls to 1, and
    // the record goes with the second finish.
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(viaOtherDC));
    EXPECT_EQ(UseCount(m_host), 1);
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    EXPECT_EQ(UseCount(m_host), -1);
}

// Runs one start, get, release and finish from three starting situations, and uses the driver's
// call counts to see where the holder is initialised and how often the context is switched.
TEST_F(ExternalContextTest, EachUseLeavesTheThreadWithTheContextItHadBefore)
{
    enum class Current
    {
        Host,
        None,
        Plugin
    };
    struct Case
    {
        const char* pszName;
        Current current;
        // A host context current at its start is initialised there; any other at the first get.
        bool bInitialisedAtStart;
        // Two means one call to the host context and one back; none is needed when it is already
        // current.
        long nMakeCurrentCalls; // for the get and release
    };
    const Case cases[] = {
        {"the host's thread, its context current", Current::Host, true, 0},
        {"a thread with no context current", Current::None, false, 2},
        {"a thread with another context current", Current::Plugin, false, 2},
    };
    for (const Case& c : cases)
    {
        // A new context for each case, because a holder initialised in an earlier case would hide
        // where the initialisation happens.
        const GLContext host = HostContext();
        // An empty GLContext stands for no context at all; making it current leaves the thread
        // without one.
        const GLContext before = c.current == Current::Host ? host : c.current == Current::Plugin ? m_plugin : GLContext();
        wglMakeCurrent(before.GetDC(), before.GetRC());

        // Cleared after the setup call above, so that the start is judged by its own calls.
        m_sim.ClearCalls();
        ASSERT_TRUE(m_pWarden->StartUsingExternalContext(host)) << c.pszName;
        // Calls to glGetString serve as the sign of an initialisation, which has to query the
        // driver.
        EXPECT_EQ(m_sim.CallCount("glGetString") > 0, c.bInitialisedAtStart) << c.pszName;

        // Cleared again to separate the get and release from the start; otherwise the check below
        // could not tell which of them initialised the holder.
        m_sim.ClearCalls();
        IGLContext* pHolder = m_pWarden->GetExternalContext(host);
        ASSERT_NE(pHolder, nullptr) << c.pszName;
        EXPECT_EQ(wglGetCurrentContext(), host.GetRC()) << c.pszName;
        EXPECT_TRUE(HolderOf(pHolder)->IsValid()) << c.pszName;
        // The opposite of the check after the start: the initialisation happens in one of the two
        // places and is not repeated in the other.
        EXPECT_EQ(m_sim.CallCount("glGetString") > 0, !c.bInitialisedAtStart) << c.pszName;
        m_pWarden->ReleaseExternalContext(pHolder);
        // For the thread that had no context this compares with a null handle, so the release must
        // leave it without one again.
        EXPECT_EQ(wglGetCurrentContext(), before.GetRC()) << c.pszName;
        EXPECT_EQ(m_sim.CallCount("wglMakeCurrent"), c.nMakeCurrentCalls) << c.pszName;

        // The last use makes the host context current for its clean-up and gives the thread's back.
        EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(host)) << c.pszName;
        EXPECT_EQ(wglGetCurrentContext(), before.GetRC()) << c.pszName;
        EXPECT_EQ(UseCount(host), -1) << c.pszName;
    }
}

// A host context is often current on several windows in turn. A pass that deletes objects of the
// manager's contexts and of the host's own goes back to the host's context on the window it was current
// on, not on the device context its record was made with (a clear) or the library's window (teardown).
TEST_F(ExternalContextTest, ClearAndTeardownLeaveTheHostContextOnTheCallersWindow)
{
    // The host context will be current on this window, whose device context appears in no record
    // of the manager.
    GLTestWindow second;
    ASSERT_TRUE(second.Create());
    const struct
    {
        const char* pszName;
        std::function<void()> pass;
    } cases[] = {
        {"clear", [this] { m_pWarden->ClearUnusedResourcesFromCache(nullptr, 0xFF); }},
        {"teardown", [this] { m_pWarden->Free(); }},
    };
    for (const auto& c : cases)
    {
        // Each pass gets a new manager, since teardown leaves the previous one without its
        // resources.
        MakeManager();
        // An idle texture on a context the manager made forces the pass to switch away from the
        // host's context. Without it there might be nothing to come back from.
        IGLContext* pMade = m_pWarden->GetSharedContext(GLContext());
        ASSERT_NE(pMade, nullptr) << c.pszName;
        TextureHandle made = m_pWarden->CreateTexture(pMade, "", 8, 8, PF_BGRA8, nullptr, 0, 0, nullptr);
        m_pWarden->ReleaseTexture(&made);
        m_pWarden->ReleaseSharedContext(pMade);
        ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
        IGLContext* pHost = m_pWarden->GetExternalContext(m_host);
        ASSERT_NE(pHost, nullptr) << c.pszName;
        // An idle texture on the host context as well, so the pass has work on both sides of the
        // switch.
        TextureHandle host = m_pWarden->CreateTexture(pHost, "", 8, 8, PF_BGRA8, nullptr, 0, 0, nullptr);
        m_pWarden->ReleaseTexture(&host);
        m_pWarden->ReleaseExternalContext(pHost);

        // The record was registered with m_host's device context; from here the two differ, which
        // lets the checks below tell them apart.
        ASSERT_TRUE(wglMakeCurrent(second.DeviceContext(), m_host.GetRC()));
        c.pass();
        EXPECT_EQ(wglGetCurrentContext(), m_host.GetRC()) << c.pszName;
        // The rendering context alone would match even after a return to the wrong window, so the
        // device context is compared too.
        EXPECT_EQ(wglGetCurrentDC(), second.DeviceContext()) << c.pszName;

        // Moves the thread off the second window, which leaves the next case the same starting
        // point.
        ASSERT_TRUE(wglMakeCurrent(m_plugin.GetDC(), m_plugin.GetRC()));
        // The registration outlives both passes, teardown included, so its use can still be
        // finished.
        EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host)) << c.pszName;
    }
}

// The bound is one attempt and twenty retries. Only a call that fails with the busy error is
// repeated, and each repeat logs one warning.
TEST_F(ExternalContextTest, BusyMakeCurrentIsRetriedUpToItsBound)
{
    struct Case
    {
        const char* pszName;
        // How many make-current calls the simulated driver fails, with dwError, before it lets one
        // through.
        int nFailures;
        DWORD dwError;
        // Leaves ERROR_BUSY behind as the thread's last error although the call itself succeeds.
        bool bStaleBusyError;
        long nMakeCurrentCalls;
        int nRetryWarnings;
        bool bMade;
    };
    // Three failures take 4 calls and 3 warnings. Twenty take 21 calls and still succeed. With 21
    // failures the last attempt fails as well: again 21 calls and 20 warnings, as no retry follows
    // the last one.
    const Case cases[] = {
        {"made at once", 0, ERROR_BUSY, false, 1, 0, true},
        {"a busy error left by an earlier call", 0, ERROR_BUSY, true, 1, 0, true},
        {"busy three times", 3, ERROR_BUSY, false, 4, 3, true},
        {"busy until the last retry", 20, ERROR_BUSY, false, 21, 20, true},
        {"busy beyond the last retry", 21, ERROR_BUSY, false, 21, 20, false},
        {"another error is not retried", 1, ERROR_INVALID_HANDLE, false, 1, 0, false},
    };
    // This use is held through all rows, so a release or a failed get brings the count back to 1
    // and does not end the registration.
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    for (const Case& c : cases)
    {
        LogCapture log;
        m_sim.ClearCalls();
        m_sim.FailMakeCurrent(c.nFailures, c.dwError);
        // Set directly before the get, so that nothing in between replaces it. Success must be
        // read from the call's result, not from the last error.
        if (c.bStaleBusyError)
            SetLastError(ERROR_BUSY);
        IGLContext* pHolder = m_pWarden->GetExternalContext(m_host);

        EXPECT_EQ(pHolder != nullptr, c.bMade) << c.pszName;
        EXPECT_EQ(m_sim.CallCount("wglMakeCurrent"), c.nMakeCurrentCalls) << c.pszName;
        // 170 is the value of ERROR_BUSY.
        EXPECT_EQ(log.Count("Cannot change context (LastError = 170)"), c.nRetryWarnings) << c.pszName;
        // Both failure messages are expected once when the get fails and not at all when it
        // succeeds, however many retries it took.
        const int nFailed = c.bMade ? 0 : 1;
        EXPECT_EQ(log.Count(WithHost("Cannot MakeCurrent context in FinishUsingExternalContext (context = 0x%x)")),
                  nFailed)
            << c.pszName;
        EXPECT_EQ(log.Count("Cannot make current in GetExternalContext"), nFailed) << c.pszName;
        EXPECT_TRUE(NoScopeLeftOpen()) << c.pszName;
        // A failed get takes back the use it added: its caller has no holder to release.
        EXPECT_EQ(UseCount(m_host), c.bMade ? 2 : 1) << c.pszName;
        // A get that fails must not leave the thread on a different context from the one it came
        // with.
        EXPECT_EQ(wglGetCurrentContext(), c.bMade ? m_host.GetRC() : m_plugin.GetRC()) << c.pszName;
        // Gives back the use of a successful get, so the next row starts from a count of 1 and the
        // plug-in's context.
        if (pHolder)
            m_pWarden->ReleaseExternalContext(pHolder);
    }
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    EXPECT_EQ(UseCount(m_host), -1);
}

// Separates the textures by context: the last use of the host context deletes those made on it and
// leaves the one on the manager's own context cached.
TEST_F(ExternalContextTest, LastUseDeletesWhatTheCacheMadeOnTheHostContextAlone)
{
    IGLContext* pMade = m_pWarden->GetSharedContext(GLContext());
    ASSERT_NE(pMade, nullptr);
    TextureHandle kept = m_pWarden->CreateTexture(pMade, "kept", 8, 8, PF_BGRA8, nullptr, 0, 0, nullptr);
    ASSERT_NE(kept.pTexture, nullptr);
    // Released but not deleted: the texture stays in the cache as idle, and a last use that
    // cleared all idle textures would take it along.
    m_pWarden->ReleaseTexture(&kept);
    m_pWarden->ReleaseSharedContext(pMade);
    // Sets the context that the finish has to restore, checked at the end.
    ASSERT_TRUE(wglMakeCurrent(m_plugin.GetDC(), m_plugin.GetRC()));

    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    IGLContext* pHost = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pHost, nullptr);
    // Two names make two descriptions, so the second create cannot be served with the first
    // texture, which is idle again by then.
    for (const char* pszName : {"first", "second"})
    {
        TextureHandle texture = m_pWarden->CreateTexture(pHost, pszName, 8, 8, PF_BGRA8, nullptr, 0, 0, nullptr);
        ASSERT_NE(texture.pTexture, nullptr) << pszName;
        m_pWarden->ReleaseTexture(&texture);
    }
    m_pWarden->ReleaseExternalContext(pHost);
    // One texture of the made context and two of the host's.
    ASSERT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 3) << "idle in the cache after the use";

    // The get's use ended with its release, so the start's use is the last one and the clean-up
    // runs here.
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 1) << "only the made context's is left";
    EXPECT_EQ(wglGetCurrentContext(), m_plugin.GetRC());
}

// Ends the last use while the driver stays busy. The clean-up cannot run, and the record waits at
// a count of 0 until a later registration ends properly.
TEST_F(ExternalContextTest, LastUseThatCannotMakeTheContextCurrentKeepsTheRecordForALaterOne)
{
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    IGLContext* pHolder = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pHolder, nullptr);
    TextureHandle texture = m_pWarden->CreateTexture(pHolder, "idle", 8, 8, PF_BGRA8, nullptr, 0, 0, nullptr);
    ASSERT_NE(texture.pTexture, nullptr);
    // Left idle on the host context, it is what the clean-up would have to delete.
    m_pWarden->ReleaseTexture(&texture);
    m_pWarden->ReleaseExternalContext(pHolder);

    {
        LogCapture log;
        // Just enough to use up the first attempt and all twenty retries; later make-current calls
        // succeed again.
        m_sim.FailMakeCurrent(21, ERROR_BUSY);
        // True although the clean-up failed: the caller's use is ended and must not be finished
        // again.
        EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
        EXPECT_EQ(log.Count("Cannot make current in FinishUsingExternalContext. Maybe we have memory leaks."), 1);
        EXPECT_TRUE(NoScopeLeftOpen());
    }
    // What the cache made on the context still points to the holder, so holder and record stay.
    EXPECT_EQ(UseCount(m_host), 0);
    // The texture could not be deleted without its context being current.
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 1);
    EXPECT_EQ(wglGetCurrentContext(), m_plugin.GetRC());
    {
        LogCapture log;
        // A record at 0 is treated like a missing one here, so the count cannot fall below 0 and
        // be mistaken for -1, no record.
        EXPECT_FALSE(m_pWarden->FinishUsingExternalContext(m_host)) << "no use is left to finish";
        EXPECT_EQ(log.Count("External context is not NULL but not found on finish"), 1);
    }

    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    // The start takes the kept record from 0 to 1 instead of adding a second one.
    EXPECT_EQ(UseCount(m_host), 1);
    EXPECT_EQ(m_pWarden->GetExternalContext(m_host), pHolder) << "the same holder, kept";
    m_pWarden->ReleaseExternalContext(pHolder);
    // The driver is no longer busy, so this finish reaches the clean-up.
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
    EXPECT_EQ(UseCount(m_host), -1);
    // The texture made during the first registration goes too, because the kept holder still led
    // to it.
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0) << "deleted by the later last use";
    EXPECT_EQ(wglGetCurrentContext(), m_plugin.GetRC());
}

// Compares three readings of the driver's state: before the use, during it and after it. The
// host's bindings are chosen to be distinct, so that a mix-up or a missed restore shows.
TEST_F(ExternalContextTest, HostStateIsSavedForTheUseAndRestoredAfterIt)
{
    // The host calls the plug-in on its own thread, with its context current and its objects bound.
    ASSERT_TRUE(wglMakeCurrent(m_host.GetDC(), m_host.GetRC()));
    // A holder of the test's own, used to call the extension functions as the host would. The
    // manager does not know it, and its address stays the same when m_holders grows.
    GLContextHolder& host = *m_holders.emplace_back(std::make_unique<GLContextHolder>());
    ASSERT_TRUE(host.SetContext(m_host));
    ASSERT_TRUE(host.Initialize(true));
    // Different textures on units 0 and 3, with unit 3 left active, so restoring just one unit is
    // not enough.
    GLuint anTextures[2] = {};
    glGenTextures(2, anTextures);
    host.glActiveTextureARB(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, anTextures[0]);
    host.glActiveTextureARB(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, anTextures[1]);
    GLuint anFramebuffers[2] = {};
    host.glGenFramebuffersEXT(2, anFramebuffers);
    // Different framebuffers for drawing and reading: a restore that bound one to both targets
    // would be noticed.
    host.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, anFramebuffers[0]);
    host.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, anFramebuffers[1]);
    const GLhandleARB program = host.glCreateProgramObjectARB();
    // The program has no shaders attached; it matters only that it is the one in use.
    host.glLinkProgramARB(program);
    host.glUseProgramObjectARB(program);
    GLuint anBuffers[2] = {};
    host.glGenBuffersARB(2, anBuffers);
    host.glBindBufferARB(GL_ARRAY_BUFFER, anBuffers[0]);
    // While a buffer is bound here, GL reads the pointers of texture uploads as offsets into it,
    // so the plug-in's uploads depend on this binding being put away.
    host.glBindBufferARB(GL_PIXEL_UNPACK_BUFFER, anBuffers[1]);
    // Read before the start, so nothing the manager does is part of the expected values.
    const GLStateValues hostState = ReadHostState(host);

    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    IGLContext* pContext = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pContext, nullptr);
    // During the use the plug-in finds a known state, worked out from the host's values by
    // KnownStateAfterSave, and not the host's bindings.
    EXPECT_EQ(ReadHostState(host), KnownStateAfterSave(hostState));

    // The plug-in binds objects of its own through the holder.
    GLContextHolder* pHolder = HolderOf(pContext);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Bound through the holder and not by a direct GL call, so that the holder's record of
    // bindings is put to the test as well.
    ASSERT_TRUE(pHolder->BindTexture(1, texture));
    GLFrameBufferObject framebuffer;
    ASSERT_TRUE(framebuffer.Create(pHolder, 16, 16, false));
    // GL_FRAMEBUFFER covers both the draw and the read target, so both of the host's framebuffer
    // bindings are replaced at once.
    ASSERT_TRUE(pHolder->BindFramebuffer(&framebuffer, GL_FRAMEBUFFER));

    m_pWarden->ReleaseExternalContext(pContext);
    // The plug-in unbound nothing itself; the release alone has to bring all of the host's
    // bindings back.
    EXPECT_EQ(ReadHostState(host), hostState);
    EXPECT_EQ(wglGetCurrentContext(), m_host.GetRC()) << "the host's context stays current";
    // Nothing of the plug-in's is recorded as bound any more, so its deletion leaves the host's alone.
    EXPECT_TRUE(framebuffer.DeleteGLObject());
    // Deleting a framebuffer that counts as bound would reset the binding, and the host would lose
    // its own.
    EXPECT_EQ(ReadHostState(host), hostState);
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
}

// A context that fails the initialisation is refused at the start if it is current there,
// otherwise at each get. In neither case may the failed attempt leave a use behind.
TEST_F(ExternalContextTest, HostContextThatCannotBeUsedIsNotLeftRegistered)
{
    // Set before any start, so every initialisation in this test meets a driver that reports
    // version 1.3, which is refused.
    m_sim.SetString(GL_VERSION, "1.3 SimGL");
    {
        // Checked at once where the host context is current: nothing is registered.
        LogCapture log;
        ASSERT_TRUE(wglMakeCurrent(m_host.GetDC(), m_host.GetRC()));
        EXPECT_FALSE(m_pWarden->StartUsingExternalContext(m_host));
        // -1 and not 0: the failed start leaves no record at all.
        EXPECT_EQ(UseCount(m_host), -1);
        EXPECT_EQ(log.Count("External context cannot be used"), 1);
        EXPECT_TRUE(NoScopeLeftOpen());
    }

    // Checked at the first get elsewhere: the get fails and takes back its use, and so do later ones.
    const GLContext other = HostContext();
    // With the plug-in's context current the start has nothing to check the other one with.
    ASSERT_TRUE(wglMakeCurrent(m_plugin.GetDC(), m_plugin.GetRC()));
    // Succeeds for that reason; the use it adds is kept through the failing gets.
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(other));
    // The second round shows that a failed initialisation is not taken for a finished one: the
    // check runs and logs again.
    for (int nGet = 0; nGet < 2; ++nGet)
    {
        LogCapture log;
        EXPECT_EQ(m_pWarden->GetExternalContext(other), nullptr) << nGet;
        EXPECT_EQ(log.Count("External context cannot be used"), 1) << nGet;
        // The get raises the count to 2 and takes its own use back, leaving the start's.
        EXPECT_EQ(UseCount(other), 1) << nGet;
        EXPECT_EQ(wglGetCurrentContext(), m_plugin.GetRC()) << nGet;
    }
    // The start's use is still the caller's to finish, even though no get ever succeeded.
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(other));
    EXPECT_EQ(UseCount(other), -1);
}

// Each refused call must log one message at the right level, leave the thread's context alone and
// create no record.
TEST_F(ExternalContextTest, UnknownContextsAndHoldersAreRefused)
{
    IGLContext* pMade = m_pWarden->GetSharedContext(GLContext());
    ASSERT_NE(pMade, nullptr);
    // Puts the plug-in's context back after the get above, so the cases start from the same
    // context as the other tests.
    ASSERT_TRUE(wglMakeCurrent(m_plugin.GetDC(), m_plugin.GetRC()));
    // Never given a context or registered, so no record can own it.
    GLContextHolder stranger;
    struct Case
    {
        const char* pszName;
        std::function<bool()> call; // true: the call was refused
        const char* pszMessage;
        const char* pszLevel;
    };
    // A null context is a warning, while an unknown context or holder is an error. The get reports
    // its null context with the start's message, since it begins by adding a use as a start does.
    const Case cases[] = {
        {"start without a context", [&] { return !m_pWarden->StartUsingExternalContext(GLContext()); },
         "External context is NULL on start", "WARNING"},
        {"get without a context", [&] { return !m_pWarden->GetExternalContext(GLContext()); },
         "External context is NULL on start", "WARNING"},
        {"finish without a context", [&] { return !m_pWarden->FinishUsingExternalContext(GLContext()); },
         "External context is NULL on finish", "WARNING"},
        {"finish of a context never started", [&] { return !m_pWarden->FinishUsingExternalContext(m_host); },
         "External context is not NULL but not found on finish", "ERROR"},
        {"release of a holder no record owns",
         [&] {
             // The release returns nothing, so the lambda answers true and the refusal is judged
             // by the log alone.
             m_pWarden->ReleaseExternalContext(&stranger);
             return true;
         },
         "Cannot find external context in list on end", "ERROR"},
        {"release of null",
         [&] {
             m_pWarden->ReleaseExternalContext(nullptr);
             return true;
         },
         "Cannot find external context in list on end", "ERROR"},
        {"release of a made context's holder",
         [&] {
             // The manager does know this holder, but as one of its own contexts; it goes back
             // through ReleaseSharedContext.
             m_pWarden->ReleaseExternalContext(pMade);
             return true;
         },
         "Cannot find external context in list on end", "ERROR"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        m_sim.ClearCalls();
        EXPECT_TRUE(c.call()) << c.pszName;
        const std::vector<std::string> lines = log.Lines(c.pszMessage);
        // Asserted, not just expected, because the next line reads the first element.
        ASSERT_EQ(lines.size(), 1u) << c.pszName;
        EXPECT_NE(lines[0].find(c.pszLevel), std::string::npos) << lines[0];
        EXPECT_TRUE(NoScopeLeftOpen()) << c.pszName;
        // The refusal comes before any switch of context, so there is nothing to restore.
        EXPECT_EQ(m_sim.CallCount("wglMakeCurrent"), 0) << c.pszName;
        EXPECT_EQ(UseCount(m_host), -1) << c.pszName;
        // A null context must not be registered under a null handle either.
        EXPECT_EQ(UseCount(GLContext()), -1) << c.pszName;
    }
    // The refused release above did not take this use away, so it still has to be given back here.
    m_pWarden->ReleaseSharedContext(pMade);
}

// The caller has switched contexts between get and release. The release then puts back the earlier
// context but keeps the use, so that the same holder can be released again under the right
// context.
TEST_F(ExternalContextTest, ReleaseWhereTheContextIsNotCurrentOnlyPutsBackThePreviousContext)
{
    ASSERT_TRUE(m_pWarden->StartUsingExternalContext(m_host));
    IGLContext* pHolder = m_pWarden->GetExternalContext(m_host);
    ASSERT_NE(pHolder, nullptr);
    // Another context takes the place of the host's on this thread, which is what the release will
    // find.
    MakeCurrentContext();
    {
        LogCapture log;
        m_pWarden->ReleaseExternalContext(pHolder);
        EXPECT_EQ(log.Count("Context is not current"), 1);
    }
    // One use from the start and one from the get, both still open.
    EXPECT_EQ(UseCount(m_host), 2) << "nothing finished";
    EXPECT_EQ(wglGetCurrentContext(), m_plugin.GetRC()) << "the context current before the get";

    // Meets the condition the first release lacked.
    ASSERT_TRUE(wglMakeCurrent(m_host.GetDC(), m_host.GetRC()));
    m_pWarden->ReleaseExternalContext(pHolder);
    // This time the use ends, and only the start's is left.
    EXPECT_EQ(UseCount(m_host), 1);
    // The context from before the get is restored here too, although the host's was made current
    // by hand just before.
    EXPECT_EQ(wglGetCurrentContext(), m_plugin.GetRC());
    EXPECT_TRUE(m_pWarden->FinishUsingExternalContext(m_host));
}
} // namespace
