// The statistics interface of the manager: reached by QueryInterface with the manager's references, and
// figures that follow what the cache did, request by request, and what it holds.
#include "CacheFixture.h"

namespace
{
// Runs known sequences of texture and program requests through the manager and compares the
// statistics with exact figures. The made, reused and evicted figures are running totals, while
// idle, handed out and charged describe the cache at the moment of the snapshot. Each snapshot
// therefore has to be taken before the next release or clear changes what is held. The tests also
// cover the reference count that the statistics interface shares with the manager, and sort
// evictions by budget, age and explicit clear.
class CacheStatisticsTest : public CacheTest
{
protected:
    // The sources and arguments are the same in each call, so a request made after the earlier
    // program went back can be met from the cache. The caller gives the result back with
    // ReleaseShader.
    IGLShader* Program(IGLContext* pContext)
    {
        return m_pWarden->CreateShader(pContext, kVertexSource, kFragmentSource, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0);
    }
};

// 160 x 160 BGRA8 pixels: 100 KB.
constexpr int kSide100KB = 160;

TEST_F(CacheStatisticsTest, TheInterfaceIsTheManagersAndCountsItsReferences)
{
    IResourceWardenStatistics* pStatistics = nullptr;
    ASSERT_EQ(m_pWarden->QueryInterface(IID_IResourceWardenStatistics, reinterpret_cast<void**>(&pStatistics)), S_OK);
    ASSERT_NE(pStatistics, nullptr);
    // The fixture's reference, the one from QueryInterface and this one make 3. The releases below
    // bring the count back to the fixture's 1.
    EXPECT_EQ(pStatistics->AddRef(), 3u);
    EXPECT_EQ(m_pWarden->Release(), 2u);
    IUnknown* pManager = nullptr;
    EXPECT_EQ(pStatistics->QueryInterface(IID_IResourceWarden, reinterpret_cast<void**>(&pManager)), S_OK);
    EXPECT_EQ(pManager, static_cast<IUnknown*>(m_pWarden.get()));
    pManager->Release();
    EXPECT_FALSE(pStatistics->GetStatistics(nullptr));
    ResourceWardenStatistics tooSmall = {};
    // One byte short of the structure is enough for a refusal.
    tooSmall.nStructBytes = sizeof(tooSmall) - 1;
    EXPECT_FALSE(pStatistics->GetStatistics(&tooSmall));
    EXPECT_EQ(tooSmall.anMade[WARDEN_KIND_TEXTURES], 0);
    EXPECT_EQ(pStatistics->Release(), 1u);
}

TEST_F(CacheStatisticsTest, MadeReusedIdleAndHandedOutFollowTheRequests)
{
    IGLContext* pContext = NewContext();
    const TextureHandle first = Texture(pContext, "a", kSide100KB, kSide100KB);
    Release(first);
    const TextureHandle again = Texture(pContext, "a", kSide100KB, kSide100KB);
    ASSERT_EQ(again.pTexture, first.pTexture);
    // The first texture is out again as "again", so an equal request has to make another: 2 made,
    // 1 reused, 2 handed out.
    const TextureHandle second = Texture(pContext, "a", kSide100KB, kSide100KB);
    m_pWarden->ReleaseShader(Program(pContext));
    IGLShader* pProgram = Program(pContext);

    const ResourceWardenStatistics held = Statistics();
    EXPECT_EQ(held.anMade[WARDEN_KIND_TEXTURES], 2);
    EXPECT_EQ(held.anReused[WARDEN_KIND_TEXTURES], 1);
    EXPECT_EQ(held.anHandedOut[WARDEN_KIND_TEXTURES], 2);
    EXPECT_EQ(held.anIdle[WARDEN_KIND_TEXTURES], 0);
    EXPECT_EQ(held.anMade[WARDEN_KIND_PROGRAMS], 1);
    EXPECT_EQ(held.anReused[WARDEN_KIND_PROGRAMS], 1);
    EXPECT_EQ(held.anHandedOut[WARDEN_KIND_PROGRAMS], 1);
    // Two textures of 160 x 160 x 4 = 102400 bytes each; the program adds nothing to the charge.
    EXPECT_EQ(held.nChargedKilobytes, 200);
    EXPECT_GT(held.nBudgetKilobytes, 0);

    Release(again);
    Release(second);
    m_pWarden->ReleaseShader(pProgram);
    const ResourceWardenStatistics idle = Statistics();
    EXPECT_EQ(idle.anIdle[WARDEN_KIND_TEXTURES], 2);
    EXPECT_EQ(idle.anHandedOut[WARDEN_KIND_TEXTURES], 0);
    EXPECT_EQ(idle.anIdle[WARDEN_KIND_PROGRAMS], 1);
    EXPECT_EQ(idle.anMade[WARDEN_KIND_TEXTURES], 2);
    m_pWarden->ReleaseSharedContext(pContext);
}

TEST_F(CacheStatisticsTest, EvictionsAreCountedByTheirReason)
{
    NewManager();
    UseBudgetFromFreeMemory(667); // a budget of 200 KB
    IGLContext* pContext = NewContext();
    SetNow(100000);
    Release(Texture(pContext, "d", 8, 8));
    for (const char* pszName : {"a", "b", "c"})
        Release(Texture(pContext, pszName, kSide100KB, kSide100KB));
    // The give-back of c trims: 300 KB over 200, so the newest go until less than 100 KB is left.
    const ResourceWardenStatistics overBudget = Statistics();
    // c goes first and leaves 200 KB, then b leaves 100 KB, which is not yet below 100, so a goes
    // too.
    EXPECT_EQ(overBudget.anEvicted[WARDEN_EVICTED_BY_BUDGET], 3);
    EXPECT_EQ(overBudget.anIdle[WARDEN_KIND_TEXTURES], 1);
    // Only d is left, and its 8 x 8 x 4 = 256 bytes do not reach one kilobyte.
    EXPECT_EQ(overBudget.nChargedKilobytes, 0);
    EXPECT_EQ(overBudget.nBudgetKilobytes, 200);

    SetNow(100000 + 60001);
    Release(Texture(pContext, "e", 8, 8)); // d has aged
    EXPECT_EQ(Statistics().anEvicted[WARDEN_EVICTED_BY_AGE], 1);

    m_pWarden->ClearUnusedResourcesFromCache(pContext, RESOURCE_KIND_TEXTURES);
    const ResourceWardenStatistics cleared = Statistics();
    // Only e was still idle, since d went by age; the clear counts under its own reason.
    EXPECT_EQ(cleared.anEvicted[WARDEN_EVICTED_ALL], 1);
    EXPECT_EQ(cleared.anIdle[WARDEN_KIND_TEXTURES], 0);
    EXPECT_EQ(cleared.nChargedKilobytes, 0);
    EXPECT_EQ(cleared.anEvicted[WARDEN_EVICTED_BY_BUDGET], 3);
    m_pWarden->ReleaseSharedContext(pContext);
}
} // namespace
