// The budget and the eviction strategies on the simulated driver: newest first down to half the budget,
// by age on the test's clock, by card memory, the explicit clear by public kind, teardown, contexts
// that a caller holds or WGL refuses, and the context current when a pass ends.
#include "CacheFixture.h"

#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "support/LogCapture.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>

namespace
{
// Adds to the cache fixture a way to run a trimming pass on demand and checks of which context is
// current and how often that changed.
class CacheEvictionTest : public CacheTest
{
protected:
    // Any request trims the cache first; queries themselves are never trimmed.
    void Trim(IGLContext* pContext)
    {
        // The query given back stays in the cache as an idle object, so tests that count live
        // queries have to count this one too.
        m_pWarden->ReleaseQueryObject(m_pWarden->CreateQueryObject(pContext, "trim", nullptr));
    }

    bool IsCurrent(IGLContext* pContext) const { return wglGetCurrentContext() == ContextOf(pContext); }

    // Tests clear the call log right before the step they measure, so the figure covers that step
    // alone.
    long MakeCurrentCalls() const { return m_sim.CallCount("wglMakeCurrent"); }
};

// Builds the text the driver logs when one object is deleted, for example "glDeleteBuffersARB(1,
// {7})", so that a logged call can be matched to the object it deleted.
std::string Line(const char* pszFunction, GLuint name)
{
    char szLine[64];
    std::snprintf(szLine, sizeof szLine, "%s(1, {%u})", pszFunction, name);
    return szLine;
}

// 160 x 160 BGRA8 pixels and 102400 bytes: 100 KB each.
constexpr int kSide100KB = 160;
constexpr int kBytes100KB = 102400;

// Plays a list of requests and give-backs against a small budget and compares the order of
// deletions. No request follows the last step, so the final give-back itself has to run the pass.
TEST_F(CacheEvictionTest, OverBudgetTheNewestIdleObjectsGoUntilBelowHalf)
{
    struct Step
    {
        char label;
        bool bBuffer;
        bool bRelease;
    };
    // Each texture is 100 KB, and 30 % of 667 KB makes a budget of 200 KB. The third texture
    // brings the cache to 300 KB, and the pass deletes C, B and A, because the 100 KB left after
    // two deletions is not yet below half the budget.
    const std::vector<Step> threeIdle = {{'A', false, false}, {'A', false, true}, {'B', false, false},
                                         {'B', false, true},  {'C', false, false}, {'C', false, true}};
    const struct
    {
        const char* pszCase;
        int nFreeKB; // 30 % of it is the budget
        std::vector<Step> steps;
        // With B handed out, C and A go and B's 100 KB stay, although that is still not below
        // half. In the last case the buffer F goes first, though the texture U is newer, then U
        // and T, newest first.
        std::string deleted; // labels, in the order of deletion
    } cases[] = {
        {"three idle textures, budget 200 KB", 667, threeIdle, "CBA"},
        {"the same within a budget of 500 KB", 1667, threeIdle, ""},
        {"a handed-out texture is passed over",
         667,
         {{'A', false, false}, {'A', false, true}, {'B', false, false}, {'C', false, false}, {'C', false, true}},
         "CA"},
        {"buffer objects before textures",
         667,
         {{'T', false, false}, {'T', false, true}, {'F', true, false}, {'F', true, true}, {'U', false, false},
          {'U', false, true}},
         "FUT"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        // A fresh manager for each case keeps idle objects of the case before out of the sums and
        // out of the order.
        NewManager();
        UseBudgetFromFreeMemory(c.nFreeKB);
        IGLContext* pContext = NewContext();
        std::map<char, TextureHandle> textures;
        std::map<char, IGLBuffer2*> buffers;
        std::map<std::string, char> labelOfDeletion;
        // Drops the calls logged while the manager was replaced, so that only deletions caused by
        // the steps are read.
        m_sim.ClearCalls();
        for (const Step& step : c.steps)
        {
            // Named apart, so that no request takes over an earlier idle object.
            const std::string name(1, step.label);
            if (step.bBuffer && !step.bRelease)
            {
                buffers[step.label] =
                    m_pWarden->CreateBuffer(pContext, name.c_str(), kBytes100KB, GL_STATIC_DRAW, 0, nullptr);
                // The deletion line is noted while the buffer is handed out, since the object may
                // be gone once it is given back.
                labelOfDeletion[Line("glDeleteBuffersARB", buffers[step.label]->GetId())] = step.label;
            }
            else if (step.bBuffer)
            {
                m_pWarden->ReleaseBuffer(buffers[step.label]);
            }
            else if (!step.bRelease)
            {
                textures[step.label] = Texture(pContext, name.c_str(), kSide100KB, kSide100KB);
                labelOfDeletion[TextureDeletion(NameOf(textures[step.label]))] = step.label;
            }
            else
            {
                Release(textures[step.label]);
            }
        }
        std::string deleted;
        // Deletions of objects without a label are passed over here; only the labelled ones make
        // up the compared order.
        for (const std::string& line : Deletions())
            if (labelOfDeletion.count(line))
                deleted += labelOfDeletion[line];
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    }
}

// Both objects stay handed out, 200 KB and 100 KB against a budget of 200 KB, so the pass finds
// nothing it may delete and its report shows the full sums.
TEST_F(CacheEvictionTest, TrimOverBudgetReportsTheCachesMemory)
{
    NewManager();
    UseBudgetFromFreeMemory(667);
    IGLContext* pContext = NewContext();
    IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pContext, "", 2 * kBytes100KB, GL_STATIC_DRAW, 0, nullptr);
    const TextureHandle texture = Texture(pContext, "", kSide100KB, kSide100KB);
    // The capture starts after both objects are made, so the counts of 1 belong to the query
    // request alone.
    LogCapture log;
    m_pWarden->CreateQueryObject(pContext, "", nullptr);
    EXPECT_EQ(log.Count("Current cache size = 300, Max cache size = 200"), 1);
    EXPECT_EQ(log.Count("Texture using Memory = 100 KB, Count = 1"), 1);
    EXPECT_EQ(log.Count("Render Buffer using Memory = 0 KB, Count = 0"), 1);
    EXPECT_EQ(log.Count("Buffer using Memory = 200 KB, Count = 1"), 1);
    EXPECT_TRUE(NoScopeLeftOpen());
    Release(texture);
    m_pWarden->ReleaseBuffer(pBuffer);
}

// Places one texture at a chosen tick, trims at a later one and asks GL whether its name still
// exists. The limit is strict: an age of 60000 survives, 60001 does not.
TEST_F(CacheEvictionTest, IdleObjectsOlderThanAMinuteGo)
{
    const struct
    {
        const char* pszCase;
        DWORD dwHandedOut;
        DWORD dwReusedAfter; // 0: not reused
        bool bReleased;
        DWORD dwTrimAfter;
        // 0xFFFFF000 is 4096 ticks before the counter wraps, so 60001 ticks later it reads 55905.
        // Only an unsigned difference still gives the true age of 60001.
        bool bSurvives;
    } cases[] = {
        {"idle for exactly a minute", 100000, 0, true, 60000, true},
        {"idle for a minute and a millisecond", 100000, 0, true, 60001, false},
        {"across the tick counter's wrap", 0xFFFFF000u, 0, true, 60001, false},
        {"young across the wrap", 0xFFFFF000u, 0, true, 5000, true},
        {"handed out for two minutes", 100000, 0, false, 120000, true},
        {"handed out again since", 100000, 50000, true, 100000, true},
    };
    IGLContext* pContext = NewContext();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        SetNow(c.dwHandedOut);
        // The case's text serves as the texture's name, so a texture that survived an earlier case
        // is not handed out again here.
        const TextureHandle texture = Texture(pContext, c.pszCase, 8, 8);
        const GLuint name = NameOf(texture);
        // In the case that uses this, the texture is handed out at 100000 and again at 150000,
        // then trimmed at 200000. Its age counts from the second time, 50000, so it survives. The
        // assertion makes sure the same object came back.
        if (c.dwReusedAfter != 0)
        {
            Release(texture);
            SetNow(c.dwHandedOut + c.dwReusedAfter);
            ASSERT_EQ(Texture(pContext, c.pszCase, 8, 8).pTexture, texture.pTexture);
        }
        if (c.bReleased)
            Release(texture);
        SetNow(c.dwHandedOut + c.dwTrimAfter);
        m_sim.ClearCalls();
        Trim(pContext);
        EXPECT_EQ(glIsTexture(name) != GL_FALSE, c.bSurvives);
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
        // A texture still handed out is given back only after the check, as giving it back earlier
        // would make it idle and void the case.
        if (!c.bReleased)
            Release(texture);
    }
}

// The age pass finds aged objects by their last use but deletes them in the order they were made,
// and leaves young and handed-out ones alone.
TEST_F(CacheEvictionTest, AgedObjectsGoInCreationOrderWhateverTheirLastUse)
{
    const struct
    {
        const char* pszCase;
        std::string handedOutAgain; // labels handed out and given back again, in this order
    } cases[] = {{"last uses in creation order", ""}, {"the first made used last", "A"}, {"used in reverse", "CBA"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        NewManager();
        IGLContext* pContext = NewContext();
        std::map<std::string, char> labelOfDeletion;
        SetNow(100000);
        // The three are made in the order A, B, C at the same tick, so only the later reuse can
        // tell their last uses apart.
        for (const char* pszLabel : {"A", "B", "C"})
        {
            const TextureHandle texture = Texture(pContext, pszLabel, 8, 8);
            labelOfDeletion[TextureDeletion(NameOf(texture))] = pszLabel[0];
            Release(texture);
        }
        DWORD dwNow = 100000;
        for (const char label : c.handedOutAgain)
        {
            SetNow(dwNow += 1000);
            Release(Texture(pContext, std::string(1, label).c_str(), 8, 8));
        }
        // The clock moves past a minute after the last reuse. For "CBA" the last uses are at
        // 101000, 102000 and 103000 and the trim comes at 163001, so even A is old enough.
        SetNow(dwNow + 60001);
        m_sim.ClearCalls();
        const TextureHandle held = Texture(pContext, "H", 8, 8); // its request runs the age pass
        // Y is idle but young and H is handed out, so the pass that follows must leave both.
        Release(Texture(pContext, "Y", 8, 8));
        Trim(pContext);
        std::string deleted;
        // A deletion of any other object shows up as '?', so the comparison also fails when the
        // young or the handed-out texture goes.
        for (const std::string& line : Deletions())
            deleted += labelOfDeletion.count(line) ? labelOfDeletion[line] : '?';
        EXPECT_EQ(deleted, "ABC");
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
        Release(held);
    }
}

// A clock whose next reading, once a pass is set to come in between, lets that pass run first and still
// answers with the time it was read at.
std::atomic<DWORD> s_dwClock{0};
// Holds the pass to run inside the next clock reading; empty means that the clock answers plainly.
std::function<void()> s_passInBetween;

DWORD WINAPI ClockWithAPassInBetween()
{
    // The reading is taken before the pass runs, so the caller gets 110000 even when the pass has
    // moved the clock to 120000.
    const DWORD dwReading = s_dwClock;
    // The exchange empties the slot before the pass is run. The pass reads this clock too and
    // would otherwise start itself again.
    if (const std::function<void()> pass = std::exchange(s_passInBetween, nullptr))
        pass();
    return dwReading;
}

// A give-back served on its context's lock alone reads the clock before it takes the lock; a pass on
// another thread may come in between and set the age pass's bound from its own, later reading, when
// nothing is idle. The texture given back, last handed out before that pass, still ages on time.
TEST_F(CacheEvictionTest, AGiveBackThatReadTheClockBeforeAPassOnAnotherThreadStillAgesOnTime)
{
    IGLContext* pContext = NewContext();
    m_pWarden->SetTickSource(&ClockWithAPassInBetween);
    s_dwClock = 100000;
    const TextureHandle texture = Texture(pContext, "", 8, 8);
    const GLuint name = NameOf(texture);
    s_dwClock = 110000;
    // Set only after the texture was made, so that the give-back's reading triggers it and not the
    // request's. The pass runs on a thread of its own, and join holds the give-back until it is
    // over.
    s_passInBetween = [this] {
        std::thread([this] {
            s_dwClock = 120000;
            m_pWarden->ClearUnusedResourcesFromCache(nullptr, RESOURCE_KIND_TEXTURES);
        }).join();
    };
    Release(texture);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    // The texture was last handed out at 100000, so it is due at 160001. An age bound left at the
    // pass's reading of 120000 would put its deletion off beyond that.
    s_dwClock = 100000 + 60001;
    Trim(pContext);
    EXPECT_FALSE(glIsTexture(name)) << "idle since 100000, the texture outlived its minute";
}

// The figure is read at most once per age interval (60001 ticks): a trim before the interval is over
// reads nothing and keeps everything; the first one after it reads the figure, while objects used
// just after the last reading are not old enough yet for the age pass.
TEST_F(CacheEvictionTest, LowFreeVideoMemoryClearsIdleTexturesRenderBuffersAndBuffers)
{
    // The two figures lie on either side of the limit: 79999 KB free clears the idle objects and
    // 80000 KB does not.
    for (const int nFreeKB : {79999, 80000})
    {
        SCOPED_TRACE(nFreeKB);
        NewManager();
        // This gives a budget of 300000 KB, far above what the test makes, so no deletion can come
        // from the budget.
        UseBudgetFromFreeMemory(1000000);
        IGLContext* pContext = NewContext();
        Trim(pContext);
        // Used one tick after the first reading, the objects are exactly 60000 ticks old at
        // 160001. The age pass spares them, and only the low memory figure can clear them.
        SetNow(100001);
        Release(Texture(pContext, "", 8, 8));
        m_pWarden->ReleaseBuffer(m_pWarden->CreateBuffer(pContext, "", 64, GL_STATIC_DRAW, 0, nullptr));
        m_pWarden->ReleaseQueryObject(m_pWarden->CreateQueryObject(pContext, "", nullptr));
        m_sim.SetMemory(SimGLMemory::NvxAvailableKB, nFreeKB);
        SetNow(160000);
        Trim(pContext);
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 1) << "read again before the interval is over";
        SetNow(160001);
        Trim(pContext);
        const bool bCleared = nFreeKB < 80000;
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), bCleared ? 0 : 1);
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Buffers), bCleared ? 0 : 1);
        // The two are the one that Trim makes and the unnamed one above.
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Queries), 2) << "queries are never trimmed";
    }
}

// Leaves one idle object of each kind plus a handed-out texture, clears by kind and counts what is
// alive. The value 8 matches none of the three public kinds and clears nothing, while 0xFF clears
// those three and still leaves framebuffers, programs and queries.
TEST_F(CacheEvictionTest, ExplicitClearTakesThePublicKindsOnly)
{
    const struct
    {
        int nKinds;
        bool bTextures;
        bool bRenderBuffers;
        bool bBuffers;
    } cases[] = {
        {RESOURCE_KIND_TEXTURES, true, false, false},
        {RESOURCE_KIND_RENDER_BUFFERS, false, true, false},
        {RESOURCE_KIND_BUFFERS, false, false, true},
        {8, false, false, false},
        {0xFF, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nKinds);
        NewManager();
        IGLContext* pContext = NewContext();
        GLContextHolder* pHolder = HolderOf(pContext);
        const TextureHandle kept = Texture(pContext, "kept", 8, 8);
        Release(Texture(pContext, "", 8, 8));
        m_pWarden->ReleaseRenderBuffer(m_pWarden->CreateRenderBuffer(pHolder, GL_RGBA, 8, 8, 0));
        m_pWarden->ReleaseBuffer(m_pWarden->CreateBuffer(pContext, "", 64, GL_STATIC_DRAW, 0, nullptr));
        m_pWarden->ReleaseShader(m_pWarden->CreateShader(pContext, kVertexSource, kFragmentSource, nullptr, 0, 0, 0,
                                                         0, 0, 0, 0, 0, 0, 0, 0));
        m_pWarden->ReleaseQueryObject(m_pWarden->CreateQueryObject(pContext, "", nullptr));
        // A framebuffer comes back to the cache when its context is released.
        pHolder->BindFramebuffer(m_pWarden->CreateFrameBufferObject(pHolder, 8, 8, PF_BGRA8), GL_FRAMEBUFFER);
        m_pWarden->ReleaseSharedContext(pContext);

        LogCapture log;
        m_pWarden->ClearUnusedResourcesFromCache(pContext, c.nKinds);
        // The handed-out texture survives in either case, so a clear of the textures leaves 1 of
        // 2.
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), c.bTextures ? 1 : 2);
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Renderbuffers), c.bRenderBuffers ? 0 : 1);
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Buffers), c.bBuffers ? 0 : 1);
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Framebuffers), 1);
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Programs), 1);
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Queries), 1);
        // The report comes from the walk over the textures, which meets the handed-out one; a
        // clear of other kinds does not write it.
        EXPECT_EQ(log.Count("Cannot release resoucre. nRef is 1 for resoucres"), c.bTextures ? 1 : 0);
        EXPECT_TRUE(NoScopeLeftOpen());
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
        Release(kept);
    }
}

// Without the log the clear walks the idle records alone; either way it deletes the same ones in the
// order they were made, and only the log reports the handed-out one it keeps.
TEST_F(CacheEvictionTest, ExplicitClearDeletesIdleObjectsInCreationOrderWithOrWithoutTheLog)
{
    for (const bool bLogging : {false, true})
    {
        SCOPED_TRACE(bLogging);
        NewManager();
        IGLContext* pContext = NewContext();
        std::map<std::string, char> labelOfDeletion;
        std::map<char, TextureHandle> textures;
        // H is made between the others and stays handed out, so the clear has to step over it in
        // the middle of the order.
        for (const char label : std::string("AHBC"))
        {
            textures[label] = Texture(pContext, std::string(1, label).c_str(), 8, 8);
            labelOfDeletion[TextureDeletion(NameOf(textures[label]))] = label;
        }
        // Given back in an order other than that of creation, so that the expected "ABC" cannot
        // come from the order of the give-backs.
        for (const char label : std::string("CAB"))
            Release(textures[label]);

        // The capture switches the log on for its life, so it exists only in the logging round and
        // only from just before the clear.
        std::unique_ptr<LogCapture> pLog(bLogging ? new LogCapture() : nullptr);
        m_sim.ClearCalls();
        m_pWarden->ClearUnusedResourcesFromCache(pContext, RESOURCE_KIND_TEXTURES);
        std::string deleted;
        for (const std::string& line : Deletions())
            deleted += labelOfDeletion.count(line) ? labelOfDeletion[line] : '?';
        EXPECT_EQ(deleted, "ABC");
        if (pLog)
        {
            EXPECT_EQ(pLog->Count("Cannot release resoucre. nRef is 1 for resoucres"), 1);
        }
        pLog.reset();
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
        Release(textures['H']);
    }
}

// An aged idle object on a context that another caller still holds has to wait; once that context
// is given back, the next pass borrows it and deletes the object.
TEST_F(CacheEvictionTest, ContextHeldByACallerKeepsItsObjectsUntilReleased)
{
    IGLContext* pHeld = NewContext();
    const TextureHandle texture = Texture(pHeld, "", 8, 8);
    const GLuint name = NameOf(texture);
    Release(texture);
    IGLContext* pCaller = NewContext();
    // The texture is now past its minute, so only the hold on its context can keep it.
    SetNow(100000 + 60001);

    LogCapture log;
    m_sim.ClearCalls();
    Trim(pCaller);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 1);
    EXPECT_EQ(MakeCurrentCalls(), 0) << "a held context is never made current here";
    EXPECT_GE(log.Count("Cannot release resoure by Clear resources by time class"), 1);

    m_pWarden->ReleaseSharedContext(pHeld);
    m_sim.ClearCalls();
    Trim(pCaller);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
    const std::vector<std::string> deletions = Deletions();
    EXPECT_NE(std::find(deletions.begin(), deletions.end(), TextureDeletion(name)), deletions.end());
    EXPECT_EQ(MakeCurrentCalls(), 2) << "over to the object's context and back";
    EXPECT_TRUE(IsCurrent(pCaller));
    EXPECT_TRUE(NoScopeLeftOpen());
}

// Two released contexts own one idle texture each. Three switches mean that the pass goes straight
// from one owner to the next and returns once at the end; going back after each would take four.
TEST_F(CacheEvictionTest, PassOverTwoContextsEndsOnTheCallersContext)
{
    IGLContext* pFirst = NewContext();
    Release(Texture(pFirst, "", 8, 8));
    IGLContext* pSecond = NewContext();
    Release(Texture(pSecond, "", 8, 8));
    IGLContext* pCaller = NewContext();
    m_pWarden->ReleaseSharedContext(pFirst);
    m_pWarden->ReleaseSharedContext(pSecond);

    m_sim.ClearCalls();
    m_pWarden->ClearUnusedResourcesFromCache(pCaller, RESOURCE_KIND_TEXTURES);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
    EXPECT_EQ(MakeCurrentCalls(), 3) << "first, second, then back to the caller's";
    EXPECT_TRUE(IsCurrent(pCaller));
}

TEST_F(CacheEvictionTest, RefusedMakeCurrentDeletesNothingAndComesBack)
{
    IGLContext* pOwner = NewContext();
    Release(Texture(pOwner, "", 8, 8));
    IGLContext* pCaller = NewContext();
    m_pWarden->ReleaseSharedContext(pOwner);

    // Refuses just the next make-current, which is the pass's switch to the owner's context; the
    // way back works again.
    m_sim.FailMakeCurrent(1, ERROR_BUSY);
    m_sim.ClearCalls();
    m_pWarden->ClearUnusedResourcesFromCache(pCaller, RESOURCE_KIND_TEXTURES);
    EXPECT_EQ(m_sim.CallCount("glDeleteTextures"), 0) << "never on whatever context happens to be current";
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 1);
    EXPECT_TRUE(IsCurrent(pCaller));
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));

    m_pWarden->ClearUnusedResourcesFromCache(pCaller, RESOURCE_KIND_TEXTURES);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0) << "a later clear tries again";
}

// Runs a pass with no context given and none current. The first finds the owner still held and
// switches nothing; the second has to make the owner's context current to delete and must then
// take it off the thread again.
TEST_F(CacheEvictionTest, PassWithoutHolderLeavesTheThreadAsItFoundIt)
{
    IGLContext* pOwner = NewContext();
    Release(Texture(pOwner, "", 8, 8));
    wglMakeCurrent(nullptr, nullptr);

    m_sim.ClearCalls();
    m_pWarden->ClearUnusedResourcesFromCache(nullptr, 0xFF);
    EXPECT_EQ(MakeCurrentCalls(), 0) << "the owner is held, so nothing is deleted";
    EXPECT_EQ(wglGetCurrentContext(), nullptr);

    m_pWarden->ReleaseSharedContext(pOwner);
    m_pWarden->ClearUnusedResourcesFromCache(nullptr, 0xFF);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "no context was current when the pass began";
}

TEST_F(CacheEvictionTest, EvictionLeavesNoBindingOnADeletedObject)
{
    IGLContext* pContext = NewContext();
    GLContextHolder* pHolder = HolderOf(pContext);
    const TextureHandle texture = Texture(pContext, "", 8, 8);
    // The stage is read while the texture is handed out, because the later checks ask the holder
    // about that stage after the texture is gone.
    const int nStage = static_cast<GLTexture*>(texture.pTexture)->GetStage();
    GLFrameBufferObject* pFramebuffer = m_pWarden->CreateFrameBufferObject(pHolder, 8, 8, PF_BGRA8);
    pHolder->BindFramebuffer(pFramebuffer, GL_FRAMEBUFFER);
    m_pWarden->ReleaseSharedContext(pContext);
    // The released context has to come back as the same object, since the rest of the test looks
    // at the bindings on its holder.
    ASSERT_TRUE(NewContext() == pContext);
    // Both idle and still bound on the holder, as a plug-in may leave them.
    pHolder->BindFramebuffer(pFramebuffer, GL_FRAMEBUFFER);
    Release(texture);
    // Giving the texture back leaves its binding in place. Without this the check for 0 after the
    // pass would prove nothing.
    ASSERT_EQ(pHolder->GetActiveTextureId(nStage), NameOf(texture));

    SetNow(100000 + 60001);
    Trim(pContext);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures) + m_sim.LiveObjects(SimGLObject::Framebuffers), 0);
    // GL may hand a deleted name out again, so a binding record left behind could come to stand
    // for a different texture.
    EXPECT_EQ(pHolder->GetActiveTextureId(nStage), 0u);
    EXPECT_EQ(pHolder->GetFramebuffer(GL_DRAW_FRAMEBUFFER), nullptr);
    EXPECT_EQ(pHolder->GetFramebuffer(GL_READ_FRAMEBUFFER), nullptr);
}

// Puts one idle object of each of the six kinds in the cache and drops the last reference. The
// manager object itself lives on in the fixture's pointer, so its cache can still be asked
// afterwards.
TEST_F(CacheEvictionTest, LastReleaseOfTheManagerDeletesEveryCachedObject)
{
    IGLContext* pContext = NewContext();
    GLContextHolder* pHolder = HolderOf(pContext);
    Release(Texture(pContext, "", 8, 8));
    m_pWarden->ReleaseRenderBuffer(m_pWarden->CreateRenderBuffer(pHolder, GL_RGBA, 8, 8, 0));
    m_pWarden->ReleaseBuffer(m_pWarden->CreateBuffer(pContext, "", 64, GL_STATIC_DRAW, 0, nullptr));
    m_pWarden->ReleaseShader(m_pWarden->CreateShader(pContext, kVertexSource, kFragmentSource, nullptr, 0, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 0));
    m_pWarden->ReleaseQueryObject(m_pWarden->CreateQueryObject(pContext, "", nullptr));
    pHolder->BindFramebuffer(m_pWarden->CreateFrameBufferObject(pHolder, 8, 8, PF_BGRA8), GL_FRAMEBUFFER);
    m_pWarden->ReleaseSharedContext(pContext);

    m_sim.ClearCalls();
    EXPECT_EQ(m_pWarden->Release(), 0u);
    std::vector<std::string> kinds;
    // Only the function's name is kept of each logged call, as the order of the kinds matters here
    // and not the object names.
    for (const std::string& line : Deletions())
        kinds.push_back(line.substr(0, line.find('(')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"glDeleteRenderbuffersEXT", "glDeleteBuffersARB", "glDeleteTextures",
                                               "glDeleteFramebuffersEXT", "glDeleteObjectARB", "glDeleteQueriesARB"}))
        << "in the order of the kinds, before the context goes";
    EXPECT_EQ(m_pWarden->GetCacheSize(), 0);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    // Walks the driver's kinds by number from 0 up to Queries, and nothing of them may be left
    // alive.
    for (int nKind = 0; nKind <= static_cast<int>(SimGLObject::Queries); ++nKind)
        EXPECT_EQ(m_sim.LiveObjects(static_cast<SimGLObject>(nKind)), 0) << nKind;
    EXPECT_EQ(m_sim.LiveContexts(), 0);
}

// Lets the driver fault inside the deletion during the last release. The release must still return
// 0, log the fault once and close its scopes, and the cache's sums must match what was really
// deleted.
TEST_F(CacheEvictionTest, DriverFaultWhileTheCacheIsFreedLeavesItWhole)
{
    IGLContext* pContext = NewContext();
    Release(Texture(pContext, "", 64, 64));
    m_pWarden->ReleaseSharedContext(pContext);
    m_sim.FaultIn("glDeleteTextures");

    LogCapture log;
    EXPECT_EQ(m_pWarden->Release(), 0u);
    EXPECT_EQ(log.Count("Crash on free resoucres"), 1);
    EXPECT_TRUE(NoScopeLeftOpen());
    // 64 x 64 pixels of 4 bytes are 16384 bytes, which is the 16 KB still counted.
    EXPECT_EQ(m_pWarden->GetCacheSize(), 16) << "the texture was not deleted, so it is still charged";

    // The pass kept no guard of its own across the fault: another thread gets the manager's lock.
    struct Probe
    {
        static DWORD WINAPI Run(void* pWarden)
        {
            return static_cast<ResourceWarden*>(pWarden)->CheckCacheInvariants().empty() ? 0 : 1;
        }
    };
    const HANDLE hThread = CreateThread(nullptr, 0, &Probe::Run, m_pWarden.get(), 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    // The wait is bounded, so a lock left held fails the test after 10 seconds instead of hanging
    // it.
    ASSERT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0) << "the lock was left held";
    // Starts as a failure, so that an exit code that cannot be read is not taken for a consistent
    // cache.
    DWORD dwExitCode = 1;
    GetExitCodeThread(hThread, &dwExitCode);
    CloseHandle(hThread);
    EXPECT_EQ(dwExitCode, 0u) << "the cache's invariants hold after the fault";
}
} // namespace
