// The checking build's operation frame, which the reliability group runs with: a cache whose record
// and wrapper no longer agree ends the process at the next operation, with the operation and the
// broken invariant named, before the operation could work on the broken record.
#include "ReliabilityFixture.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"

#include <gtest/gtest.h>

namespace
{
using InvariantCheckTest = ReliabilityTest;

TEST_F(InvariantCheckTest, BrokenCacheEndsTheProcessAtTheNextOperation)
{
    IGLContext* pContext = NewContext();
    IGLContext* pOther = NewContext();
    ASSERT_TRUE(pContext && pOther);
    TextureHandle texture = m_pWarden->CreateTexture(pContext, "", 8, 8, 0, nullptr, 0, 0, nullptr);
    ASSERT_NE(texture.pTexture, nullptr);
    ASSERT_TRUE(CacheIsConsistent());

    GLTexture* pTexture = static_cast<GLTexture*>(texture.pTexture);
    GLContextHolder* pOwner = pTexture->m_pContext;
    pTexture->m_pContext = HolderOf(pOther);
    EXPECT_DEATH(m_pWarden->ClearUnusedResourcesFromCache(pContext, RESOURCE_KIND_TEXTURES),
                 "Cache invariant broken before ResourceWarden::ClearUnusedResourcesFromCache: a wrapper was made "
                 "on another context than its record's");

    pTexture->m_pContext = pOwner;
    m_pWarden->ReleaseTexture(&texture);
    m_pWarden->ReleaseSharedContext(pOther);
    EXPECT_TRUE(NothingLiveAfterLastRelease(pContext));
}
} // namespace
