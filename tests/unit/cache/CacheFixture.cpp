// The resource cache's unit-test fixture.
#include "CacheFixture.h"

#include <cstdio>

// Static because TestTickCount, a static function, has no fixture to read from. The value
// therefore outlives a test, and SetUp sets it afresh.
DWORD CacheTest::s_dwNow = 0;

const char kVertexSource[] = "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n";
const char kFragmentSource[] = "uniform vec4 color;\nvoid main() { gl_FragColor = color; }\n";

void CacheTest::SetUp()
{
    ManagerTest::SetUp();
    SetNow(100000);
    m_pWarden->SetTickSource(&TestTickCount);
}

void CacheTest::NewManager()
{
    // The order matters: the thread lets go of its context, the old manager goes, and only then is
    // the driver reset, so the manager's teardown still meets the state it worked in.
    wglMakeCurrent(nullptr, nullptr);
    m_pWarden.reset();
    m_sim.Reset();
    // The reset also drops the memory figures, so a test calls UseBudgetFromFreeMemory again after
    // this.
    m_bRaiseFreeMemory = false;
    MakeManager();
    m_pWarden->SetTickSource(&TestTickCount);
}

IGLContext* CacheTest::NewContext(IGLContext* pShareWith)
{
    const GLContext shareWith = pShareWith ? GLContext(ContextOf(pShareWith), nullptr) : GLContext();
    IGLContext* pContext = m_pWarden->GetSharedContext(shareWith);
    // A context handed out again is not made current by the manager.
    EXPECT_TRUE(pContext && pContext->MakeCurrent());
    // Raised any earlier, the budget would be sized from 1000000 KB instead of the test's figure.
    if (m_bRaiseFreeMemory)
        m_sim.SetMemory(SimGLMemory::NvxAvailableKB, 1000000);
    return pContext;
}

void CacheTest::UseBudgetFromFreeMemory(int nFreeKB)
{
    m_sim.AddExtension("GL_NVX_gpu_memory_info");
    m_sim.SetMemory(SimGLMemory::NvxAvailableKB, nFreeKB);
    m_bRaiseFreeMemory = true;
}

TextureHandle CacheTest::Texture(IGLContext* pContext, const char* pszName, int nWidth, int nHeight,
                                 int nPixelFormat, const void* pPixels, bool* pbNeedsData)
{
    return m_pWarden->CreateTexture(pContext, pszName, nWidth, nHeight, nPixelFormat, pPixels, 0, 0, pbNeedsData);
}

ResourceWardenStatistics CacheTest::Statistics()
{
    IResourceWardenStatistics* pStatistics = nullptr;
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; on failure
    // the caller gets zeroed figures.
    EXPECT_EQ(m_pWarden->QueryInterface(IID_IResourceWardenStatistics, reinterpret_cast<void**>(&pStatistics)), S_OK);
    ResourceWardenStatistics statistics = {};
    statistics.nStructBytes = sizeof(statistics);
    EXPECT_TRUE(pStatistics && pStatistics->GetStatistics(&statistics));
    if (pStatistics)
        pStatistics->Release();
    return statistics;
}

std::vector<std::string> CacheTest::Deletions() const
{
    std::vector<std::string> deletions;
    // Searching back from position 0 can match only at the line's start, making this a prefix
    // test.
    for (const std::string& line : m_sim.CallLog())
        if (line.rfind("glDelete", 0) == 0)
            deletions.push_back(line);
    return deletions;
}

std::string CacheTest::TextureDeletion(GLuint texture)
{
    // The largest name, 4294967295, gives 33 characters and the terminator.
    char szLine[64];
    std::snprintf(szLine, sizeof szLine, "glDeleteTextures(1, {%u})", texture);
    return szLine;
}

::testing::AssertionResult CacheIsConsistent(ResourceWarden& warden)
{
    const std::string failure = warden.CheckCacheInvariants();
    if (!failure.empty())
        return ::testing::AssertionFailure() << failure;
    return ::testing::AssertionSuccess();
}
