// The reliability group's fixture on the simulated driver.
#include "ReliabilityFixture.h"

#include "PixelFormatCode.h"

#include <GL/glext.h>

// Makes contexts for the tests and turns the manager's state into assertion results. NewContext
// raises m_nWitnesses with every witness it creates, and NothingLiveAfterLastRelease expects that
// many contexts to remain. The expectations in NewContext don't stop the test, so a caller must
// still check the pointer for null. NothingLiveAfterLastRelease gives up the manager's reference
// and therefore comes last.
IGLContext* ReliabilityTest::NewContext()
{
    IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
    EXPECT_TRUE(pContext && pContext->MakeCurrent());
    if (pContext)
    {
        const HGLRC hWitness = wglCreateContext(m_window.DeviceContext());
        EXPECT_TRUE(hWitness && wglShareLists(ContextOf(pContext), hWitness)) << "no witness context";
        // Counted even when sharing failed, because the witness context is alive either way and
        // the final count would otherwise be one short.
        m_nWitnesses += hWitness != nullptr;
    }
    return pContext;
}

::testing::AssertionResult ReliabilityTest::CacheIsConsistent()
{
    const std::string failure = m_pWarden->CheckCacheInvariants();
    if (!failure.empty())
        return ::testing::AssertionFailure() << "cache invariant broken: " << failure;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReliabilityTest::ManagerStillWorks(IGLContext* pContext)
{
    if (!pContext)
        return ::testing::AssertionFailure() << "no context";
    pContext->MakeCurrent();
    ::testing::AssertionResult before = CacheIsConsistent();
    if (!before)
        return before;
    TextureHandle texture = m_pWarden->CreateTexture(pContext, "", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr);
    IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(pContext, "", 256, GL_STATIC_DRAW_ARB, 0, nullptr);
    IGLQueryObject* pQuery = m_pWarden->CreateQueryObject(pContext, "", nullptr);
    IGLShader* pShader = m_pWarden->CreateShader(pContext, kReliabilityVertex, kReliabilityFragment, nullptr, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const bool bMade = texture.pTexture && pBuffer && pQuery && pShader;
    // The second call runs only if the first succeeded; it takes the texture off as render target
    // before the texture is given back below.
    const bool bTarget = texture.pTexture && m_pWarden->SetRenderTarget(pContext, &texture, 0, false, false) &&
                         m_pWarden->SetRenderTarget(pContext, nullptr, 0, false, false);
    bool bGivenBack = true;
    if (pBuffer)
        bGivenBack &= m_pWarden->ReleaseBuffer(pBuffer);
    if (pQuery)
        bGivenBack &= m_pWarden->ReleaseQueryObject(pQuery);
    if (pShader)
        bGivenBack &= m_pWarden->ReleaseShader(pShader);
    // Everything is given back before any result is judged, so a failed request doesn't leave the
    // other objects held.
    m_pWarden->ReleaseTexture(&texture);
    // Tested before bTarget, which is also false when the texture is missing; the message then
    // names the request that failed.
    if (!bMade)
        return ::testing::AssertionFailure() << "a normal request failed: texture " << (texture.pTexture != nullptr)
                                             << " buffer " << (pBuffer != nullptr) << " query "
                                             << (pQuery != nullptr) << " program " << (pShader != nullptr);
    if (!bTarget)
        return ::testing::AssertionFailure() << "a normal render target failed";
    if (!bGivenBack)
        return ::testing::AssertionFailure() << "a normal give-back failed";
    return CacheIsConsistent();
}

::testing::AssertionResult ReliabilityTest::NothingLiveAfterLastRelease(IGLContext* pContext, int nPluginContexts)
{
    if (pContext)
    {
        pContext->MakeCurrent();
        m_pWarden->ReleaseSharedContext(pContext);
    }
    wglMakeCurrent(nullptr, nullptr);
    // The fixture's teardown drops the manager once more; it holds no reference any longer.
    const ULONG nLeft = m_pWarden->Release();
    // Two NewContext calls and no plug-in contexts, for instance, make 2 the expected count, even
    // if one of the manager's contexts was released earlier.
    const std::string outlived = WhatOutlivedTheManager(nLeft, m_sim, nPluginContexts + m_nWitnesses);
    if (!outlived.empty())
        return ::testing::AssertionFailure() << outlived;
    return ::testing::AssertionSuccess();
}
