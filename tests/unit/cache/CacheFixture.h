// The resource cache's unit-test fixture: a manager of the test's own on the simulated driver (from
// ManagerTest), its clock set by the test, and short ways to ask for and give back cached objects.
#pragma once

#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "IResourceWardenStatistics.h"
#include "PixelFormatCode.h"
#include "support/ManagerTest.h"

#include <string>
#include <vector>

class CacheTest : public ManagerTest
{
protected:
    void SetUp() override;

    // A context of the manager's own, made current on this thread; pShareWith names one to share with.
    IGLContext* NewContext(IGLContext* pShareWith = nullptr);
    // A new manager on a driver reset to its defaults, for a test that sizes the budget again.
    void NewManager();
    // Sizes the budget from NVX free memory; call before the first NewContext. The figure reported
    // afterwards is raised above the low-memory threshold, so only the budget trims.
    void UseBudgetFromFreeMemory(int nFreeKB);

    TextureHandle Texture(IGLContext* pContext, const char* pszName, int nWidth, int nHeight,
                          int nPixelFormat = PF_BGRA8, const void* pPixels = nullptr, bool* pbNeedsData = nullptr);
    void Release(TextureHandle handle) { m_pWarden->ReleaseTexture(&handle); }
    static GLuint NameOf(const TextureHandle& handle) { return handle.pTexture ? handle.pTexture->GetId() : 0; }

    // The manager's figures now, through its statistics interface.
    ResourceWardenStatistics Statistics();

    // The glDelete* lines of the call log, in order.
    std::vector<std::string> Deletions() const;
    static std::string TextureDeletion(GLuint texture);

    static void SetNow(DWORD dwNow) { s_dwNow = dwNow; }

private:
    static DWORD WINAPI TestTickCount() { return s_dwNow; }
    static DWORD s_dwNow;
    bool m_bRaiseFreeMemory = false;
};

// Holds the manager's cache to its invariants.
::testing::AssertionResult CacheIsConsistent(ResourceWarden& warden);

// Sources of a program the simulated driver builds.
extern const char kVertexSource[];
extern const char kFragmentSource[];
