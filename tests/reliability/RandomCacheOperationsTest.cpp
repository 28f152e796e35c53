// A seeded pseudo-random walk through the cache's operations on the simulated driver, in place of a
// fuzzer (the library needs Win32 and WGL, which the native fuzzer cannot give it): requests of every
// kind with arguments drawn from valid and invalid values, give-backs, evictions, render targets and
// read-backs over a few contexts, with the cache's invariants checked after every step and nothing
// alive on the driver after the last release. The seed is printed; WARDEN_SEED replays one.
#include "ReliabilityFixture.h"

#include "PixelFormatCode.h"
#include "support/LogCapture.h"

#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kSteps = 5000;
constexpr int kContexts = 3;

const char kLongName[] = "a name of forty characters, too long...";
const char kFailingFragment[] = "#error this program does not build\nvoid main() { gl_FragColor = vec4(1.0); }\n";
const char* const kNames[] = {"", "one", "two", kLongName, nullptr};
// 9000 is past the driver's largest texture; INT_MAX sizes no buffer could hold.
const int kSides[] = {-1, 0, 1, 3, 16, 64, 257, 9000, INT_MAX};
const int kCodes[] = {PF_BGRA8, PF_BGRA8_ALT, PF_BGRA32F, PF_BGRA32F_ALT, PF_R8, PF_R32F, PF_BGRA16, PF_BGRA16_ALT,
                      2, 5, -1, 100};
const int kBufferBytes[] = {-5, 0, 1, 256, 65536, INT_MAX};
const GLenum kUsages[] = {GL_STATIC_DRAW_ARB, GL_STREAM_READ_ARB, GL_DYNAMIC_COPY_ARB, 0x1234};
const int kSamples[] = {-1, 0, 1, 2, 4, 8, 64};
const int kKinds[] = {0, RESOURCE_KIND_TEXTURES, RESOURCE_KIND_RENDER_BUFFERS, RESOURCE_KIND_BUFFERS, 7, -1, 0x100};

unsigned SeedOfThisRun()
{
    if (const char* pszSeed = std::getenv("WARDEN_SEED"))
        return static_cast<unsigned>(std::strtoul(pszSeed, nullptr, 10));
    return std::random_device()() ^ GetTickCount();
}

// The bytes a pixel of the code takes when it is one the library reads and writes.
int BytesPerPixel(int nCode)
{
    switch (nCode)
    {
    case PF_BGRA32F:
    case PF_BGRA32F_ALT:
        return 16;
    case PF_BGRA16:
    case PF_BGRA16_ALT:
        return 8;
    case PF_R8:
        return 1;
    case PF_R32F:
        return 4;
    default:
        return 4;
    }
}

bool IsSmall(int nSide)
{
    return nSide >= 0 && nSide <= 257;
}

// What one context holds: its objects stay on it until given back.
struct Held
{
    IGLContext* pContext = nullptr;
    std::vector<TextureHandle> textures;
    std::vector<IGLBuffer2*> buffers;
    std::vector<IGLQueryObject*> queries;
    std::vector<IGLShader*> shaders;

    bool IsEmpty() const { return textures.empty() && buffers.empty() && queries.empty() && shaders.empty(); }
};

class RandomCacheOperationsTest : public ReliabilityTest, public ::testing::WithParamInterface<bool>
{
protected:
    template <typename T, size_t N>
    const T& Pick(const T (&values)[N])
    {
        return values[std::uniform_int_distribution<size_t>(0, N - 1)(m_random)];
    }
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // One step on a context chosen at random, made current; returns what it did, for the failure
    // message.
    std::string Step(std::vector<Held>& contexts)
    {
        Held& held = contexts[Below(kContexts)];
        held.pContext->MakeCurrent();
        switch (Below(12))
        {
        case 0:
        case 1:
            return CreateTexture(held);
        case 2:
            return CreateBuffer(held);
        case 3:
        {
            const char* pszName = Pick(kNames);
            if (IGLQueryObject* pQuery = m_pWarden->CreateQueryObject(held.pContext, pszName, nullptr))
                held.queries.push_back(pQuery);
            return std::string("CreateQueryObject ") + (pszName ? pszName : "(null)");
        }
        case 4:
        {
            const int nKind = Below(3);
            const char* pszFragment = nKind == 0 ? kReliabilityFragment : nKind == 1 ? kFailingFragment : nullptr;
            if (IGLShader* pShader = m_pWarden->CreateShader(held.pContext, kReliabilityVertex, pszFragment, nullptr,
                                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
                held.shaders.push_back(pShader);
            return "CreateShader fragment " + std::to_string(nKind);
        }
        case 5:
        case 6:
            return GiveBackOne(held);
        case 7:
        {
            const int nKinds = Pick(kKinds);
            const bool bNull = Below(4) == 0;
            m_pWarden->ClearUnusedResourcesFromCache(bNull ? nullptr : held.pContext, nKinds);
            held.pContext->MakeCurrent();
            return "ClearUnusedResourcesFromCache kinds " + std::to_string(nKinds) + (bNull ? " null context" : "");
        }
        case 8:
        case 9:
            return RenderTarget(held);
        case 10:
            return DumpTexture(held);
        default:
        {
            TextureHandle* pHandle = held.textures.empty() ? nullptr : &held.textures[Below(held.textures.size())];
            m_pWarden->DumpMultisampledRT(held.pContext, pHandle);
            return "DumpMultisampledRT";
        }
        }
    }

    std::string CreateTexture(Held& held)
    {
        const char* pszName = Pick(kNames);
        const int nWidth = Pick(kSides), nHeight = Pick(kSides), nCode = Pick(kCodes);
        // Pixels only where the caller can have them: a small texture, tightly packed or with a
        // stride of its own.
        std::vector<unsigned char> pixels;
        int nRowBytes = 0;
        if (IsSmall(nWidth) && IsSmall(nHeight) && Below(2) == 0)
        {
            nRowBytes = Below(2) ? 0 : nWidth * BytesPerPixel(nCode) + 4;
            pixels.assign(static_cast<size_t>(nWidth * BytesPerPixel(nCode) + 4) * nHeight + 1, 0x5A);
        }
        bool bNeedsData = true;
        TextureHandle handle =
            m_pWarden->CreateTexture(held.pContext, pszName, nWidth, nHeight, nCode, pixels.empty() ? nullptr : pixels.data(),
                                     nRowBytes, static_cast<BYTE>(Below(256)), Below(2) ? &bNeedsData : nullptr);
        if (handle.pTexture)
            held.textures.push_back(handle);
        return std::string("CreateTexture ") + (pszName ? pszName : "(null)") + " " + std::to_string(nWidth) + "x" +
               std::to_string(nHeight) + " code " + std::to_string(nCode) + " rows " + std::to_string(nRowBytes) +
               (pixels.empty() ? " no pixels" : " pixels");
    }

    std::string CreateBuffer(Held& held)
    {
        const char* pszName = Pick(kNames);
        const int nBytes = Pick(kBufferBytes);
        const GLenum usage = Pick(kUsages);
        if (IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(held.pContext, pszName, nBytes, usage, Below(2), nullptr))
            held.buffers.push_back(pBuffer);
        return std::string("CreateBuffer ") + (pszName ? pszName : "(null)") + " " + std::to_string(nBytes) +
               " usage " + std::to_string(usage);
    }

    // Gives back a held object of a random kind, or asks a give-back of nothing.
    std::string GiveBackOne(Held& held)
    {
        switch (Below(5))
        {
        case 0:
            if (!held.textures.empty())
            {
                const size_t i = Below(held.textures.size());
                m_pWarden->ReleaseTexture(&held.textures[i]);
                EXPECT_EQ(held.textures[i].pTexture, nullptr) << "ReleaseTexture left the handle filled";
                held.textures.erase(held.textures.begin() + i);
            }
            return "ReleaseTexture";
        case 1:
            if (!held.buffers.empty())
            {
                const size_t i = Below(held.buffers.size());
                EXPECT_TRUE(m_pWarden->ReleaseBuffer(held.buffers[i]));
                held.buffers.erase(held.buffers.begin() + i);
            }
            return "ReleaseBuffer";
        case 2:
            if (!held.queries.empty())
            {
                const size_t i = Below(held.queries.size());
                EXPECT_TRUE(m_pWarden->ReleaseQueryObject(held.queries[i]));
                held.queries.erase(held.queries.begin() + i);
            }
            return "ReleaseQueryObject";
        case 3:
            if (!held.shaders.empty())
            {
                const size_t i = Below(held.shaders.size());
                EXPECT_TRUE(m_pWarden->ReleaseShader(held.shaders[i]));
                held.shaders.erase(held.shaders.begin() + i);
            }
            return "ReleaseShader";
        default:
        {
            TextureHandle empty = {};
            m_pWarden->ReleaseTexture(&empty);
            m_pWarden->ReleaseTexture(nullptr);
            EXPECT_FALSE(m_pWarden->ReleaseBuffer(nullptr));
            EXPECT_FALSE(m_pWarden->ReleaseQueryObject(nullptr));
            EXPECT_FALSE(m_pWarden->ReleaseShader(nullptr));
            return "release of nothing";
        }
        }
    }

    std::string RenderTarget(Held& held)
    {
        const int nSamples = Pick(kSamples);
        const bool bDepth = Below(2), bRead = Below(2);
        TextureHandle empty = {};
        TextureHandle* pHandle = nullptr;
        const int nWhich = Below(4);
        if (nWhich == 1)
            pHandle = &empty;
        else if (nWhich >= 2 && !held.textures.empty())
            pHandle = &held.textures[Below(held.textures.size())];
        const bool bSet = m_pWarden->SetRenderTarget(held.pContext, pHandle, nSamples, bDepth, bRead);
        if (nWhich == 1)
        {
            EXPECT_FALSE(bSet) << "an empty handle became the render target";
        }
        // Half the time back to the window at once; otherwise the target stays for later steps.
        if (Below(2))
        {
            EXPECT_TRUE(m_pWarden->SetRenderTarget(held.pContext, nullptr, 0, false, false));
        }
        return std::string("SetRenderTarget ") + (pHandle == nullptr ? "window" : pHandle == &empty ? "empty" : "texture") +
               " samples " + std::to_string(nSamples) + (bDepth ? " depth" : "") + (bRead ? " read" : "");
    }

    // A read-back into a buffer large enough for what the library may write: the request clipped to
    // the handle's region, in rows of the caller's stride. The guard bytes around it must stay.
    std::string DumpTexture(Held& held)
    {
        if (held.textures.empty())
            return "DumpTexture (none held)";
        TextureHandle& handle = held.textures[Below(held.textures.size())];
        const int nWidth = Below(3) ? handle.nWidth : Pick(kSides);
        const int nHeight = Below(3) ? handle.nHeight : Pick(kSides);
        const int nBytesPerPixel = BytesPerPixel(handle.nPixelFormat);
        const int nRow = nBytesPerPixel * (IsSmall(nWidth) ? nWidth : 1);
        const int nRowBytes = Below(3) ? nRow : Below(2) ? nRow + 8 : -nRow;
        const int nClippedWidth = nWidth < 0 ? 0 : std::min(nWidth, handle.nRegionWidth);
        const int nClippedHeight = nHeight < 0 ? 0 : std::min(nHeight, handle.nRegionHeight);
        const size_t nStride = std::max(std::abs(nRowBytes), nClippedWidth * nBytesPerPixel);
        const size_t nBytes = nStride * nClippedHeight;
        const size_t kGuard = 32;
        std::vector<unsigned char> buffer(nBytes + 2 * kGuard, 0xA5);
        unsigned char* pPixels = buffer.data() + kGuard;
        if (nRowBytes < 0 && nClippedHeight > 0)
            pPixels += nStride * (nClippedHeight - 1);
        const std::string what = "DumpTexture " + std::to_string(nWidth) + "x" + std::to_string(nHeight) + " rows " +
                                 std::to_string(nRowBytes) + " of " + std::to_string(handle.nWidth) + "x" +
                                 std::to_string(handle.nHeight) + " code " + std::to_string(handle.nPixelFormat) +
                                 " into " + std::to_string(nBytes) + " bytes";
        const bool bRead = m_pWarden->DumpTexture(held.pContext, &handle, nWidth, nHeight, nRowBytes, pPixels);
        size_t nBefore = 0, nAfter = 0;
        for (size_t i = 0; i < kGuard; ++i)
        {
            nBefore += buffer[i] != 0xA5;
            nAfter += buffer[buffer.size() - 1 - i] != 0xA5;
        }
        EXPECT_TRUE(nBefore == 0 && nAfter == 0)
            << what << (bRead ? " succeeded" : " failed") << " and wrote " << nBefore << " guard bytes before the buffer, "
            << nAfter << " after it";
        return what;
    }

    void GiveBackAll(Held& held)
    {
        held.pContext->MakeCurrent();
        EXPECT_TRUE(m_pWarden->SetRenderTarget(held.pContext, nullptr, 0, false, false));
        for (TextureHandle& handle : held.textures)
            m_pWarden->ReleaseTexture(&handle);
        for (IGLBuffer2* pBuffer : held.buffers)
            EXPECT_TRUE(m_pWarden->ReleaseBuffer(pBuffer));
        for (IGLQueryObject* pQuery : held.queries)
            EXPECT_TRUE(m_pWarden->ReleaseQueryObject(pQuery));
        for (IGLShader* pShader : held.shaders)
            EXPECT_TRUE(m_pWarden->ReleaseShader(pShader));
        held.textures.clear();
        held.buffers.clear();
        held.queries.clear();
        held.shaders.clear();
    }

    std::mt19937 m_random;
};

TEST_P(RandomCacheOperationsTest, InvariantsHoldAfterEveryStepAndNothingOutlivesTheManager)
{
    const unsigned nSeed = SeedOfThisRun();
    m_random.seed(nSeed);
    std::unique_ptr<LogCapture> pLog;
    if (GetParam())
        pLog = std::make_unique<LogCapture>();
    std::printf("seed %u, %d steps, logging %s\n", nSeed, kSteps, GetParam() ? "on" : "off");

    std::vector<Held> contexts(kContexts);
    for (Held& held : contexts)
        ASSERT_NE(held.pContext = NewContext(), nullptr);
    for (int nStep = 0; nStep < kSteps; ++nStep)
    {
        const std::string what = Step(contexts);
        ASSERT_TRUE(CacheIsConsistent()) << "after step " << nStep << ": " << what << " (seed " << nSeed << ")";
        ASSERT_FALSE(HasFailure()) << "at step " << nStep << ": " << what << " (seed " << nSeed << ")";
    }
    EXPECT_TRUE(ManagerStillWorks(contexts[0].pContext));
    for (Held& held : contexts)
        GiveBackAll(held);
    ASSERT_TRUE(CacheIsConsistent());
    for (Held& held : contexts)
    {
        held.pContext->MakeCurrent();
        m_pWarden->ReleaseSharedContext(held.pContext);
    }
    wglMakeCurrent(nullptr, nullptr);
    m_pWarden->Free();
    EXPECT_TRUE(CacheIsConsistent());
    EXPECT_TRUE(NothingLiveAfterLastRelease(nullptr)) << "seed " << nSeed;
}

INSTANTIATE_TEST_SUITE_P(Logging, RandomCacheOperationsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });
} // namespace
