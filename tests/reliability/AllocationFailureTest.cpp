// Allocation failure at every allocation of a plug-in's frame on the simulated driver: the global
// operator new of this executable throws std::bad_alloc on the Nth allocation of the test's thread,
// for N = 1, 2, ... over one sequence of cache operations and a first borrow of a host context, until
// a run completes without reaching N. Every step must fail cleanly or succeed (a bad_alloc let out of
// a noexcept slot ends the process, and the terminate handler names the allocation and the step), the
// cache's invariants hold after every step, the host context can be borrowed again with its state
// saved and given back, the manager still serves every kind, and nothing is alive after the last
// release.
#include "ReliabilityFixture.h"

#include "PixelFormatCode.h"
#include "support/HostStateSnapshot.h"
#include "support/LogCapture.h"

#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
// The allocation that fails, counted on the armed thread only; 0 when nothing is armed.
long g_nFailAt = 0;
long g_nCount = 0;
DWORD g_dwArmedThread = 0;
bool g_bFailed = false;
const char* g_pszStep = "";
const char* g_pszFailedStep = "";

void* Allocate(size_t nBytes)
{
    if (g_nFailAt != 0 && GetCurrentThreadId() == g_dwArmedThread && ++g_nCount == g_nFailAt)
    {
        g_bFailed = true;
        g_pszFailedStep = g_pszStep;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(nBytes ? nBytes : 1))
        return p;
    throw std::bad_alloc();
}

// Counts and fails allocations of this thread while alive; the count goes on over the steps of a run.
class ArmedAllocations
{
public:
    explicit ArmedAllocations(long nFailAt)
    {
        g_dwArmedThread = GetCurrentThreadId();
        g_nFailAt = nFailAt;
    }
    ~ArmedAllocations() { g_nFailAt = 0; }
    ArmedAllocations(const ArmedAllocations&) = delete;
    ArmedAllocations& operator=(const ArmedAllocations&) = delete;
};

[[noreturn]] void ReportTermination()
{
    std::fprintf(stderr, "terminated: std::bad_alloc at allocation %ld escaped from step '%s'\n", g_nFailAt, g_pszStep);
    std::fflush(stderr);
    std::_Exit(3);
}
} // namespace

void* operator new(size_t nBytes)
{
    return Allocate(nBytes);
}
void* operator new[](size_t nBytes)
{
    return Allocate(nBytes);
}
void* operator new(size_t nBytes, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(nBytes);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[](size_t nBytes, const std::nothrow_t&) noexcept
{
    return operator new(nBytes, std::nothrow);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace
{
constexpr long kMostAllocations = 20000;
const GLfloat kTranslate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
const GLfloat kScale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};

// What one run of the sequence made, so that later steps use it and the end gives it back.
struct Frame
{
    IGLContext* pContext = nullptr;
    TextureHandle texture = {};
    IGLBuffer2* pBuffer = nullptr;
    IGLQueryObject* pQuery = nullptr;
    IGLShader* pShader = nullptr;
    bool bContextGivenBack = false;
    // The host context the frame borrows, and the use its start added.
    GLContext host;
    bool bHostStarted = false;
    IGLContext* pHostHolder = nullptr;
};

struct SequenceStep
{
    const char* pszName;
    std::function<void(ResourceWarden&, Frame&)> run;
};

void GiveBackObjects(ResourceWarden& warden, Frame& f)
{
    warden.ReleaseTexture(&f.texture);
    if (f.pBuffer && warden.ReleaseBuffer(f.pBuffer))
        f.pBuffer = nullptr;
    if (f.pQuery && warden.ReleaseQueryObject(f.pQuery))
        f.pQuery = nullptr;
    if (f.pShader && warden.ReleaseShader(f.pShader))
        f.pShader = nullptr;
}

const std::vector<SequenceStep>& Sequence()
{
    static const std::vector<SequenceStep> steps = {
        {"GetSharedContext", [](ResourceWarden& w, Frame& f) { f.pContext = w.GetSharedContext(GLContext()); }},
        {"CreateTexture",
         [](ResourceWarden& w, Frame& f) {
             unsigned char pixels[16 * 16 * 4] = {};
             f.texture = w.CreateTexture(f.pContext, "frame", 16, 16, PF_BGRA8, pixels, 0, 0, nullptr);
         }},
        {"CreateBuffer",
         [](ResourceWarden& w, Frame& f) { f.pBuffer = w.CreateBuffer(f.pContext, "frame", 256, GL_STATIC_DRAW_ARB, 0, nullptr); }},
        {"CreateQueryObject", [](ResourceWarden& w, Frame& f) { f.pQuery = w.CreateQueryObject(f.pContext, "frame", nullptr); }},
        {"CreateShader",
         [](ResourceWarden& w, Frame& f) {
             f.pShader = w.CreateShader(f.pContext, kReliabilityVertex, kReliabilityFragment, nullptr, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0);
         }},
        {"SetRenderTarget", [](ResourceWarden& w, Frame& f) { w.SetRenderTarget(f.pContext, &f.texture, 4, true, true); }},
        {"DumpMultisampledRT", [](ResourceWarden& w, Frame& f) { w.DumpMultisampledRT(f.pContext, &f.texture); }},
        {"SetRenderTarget(window)", [](ResourceWarden& w, Frame& f) { w.SetRenderTarget(f.pContext, nullptr, 0, false, false); }},
        {"DumpTexture",
         [](ResourceWarden& w, Frame& f) {
             unsigned char pixels[16 * 16 * 4];
             w.DumpTexture(f.pContext, &f.texture, 16, 16, 0, pixels);
         }},
        {"ReadRenderTargetChannels",
         [](ResourceWarden& w, Frame& f) {
             unsigned char red[16 * 16];
             w.ReadRenderTargetChannels(f.pContext, &f.texture, 16, 16, 16, red, nullptr, nullptr, nullptr);
         }},
        {"Release*", GiveBackObjects},
        {"CreateTexture again",
         [](ResourceWarden& w, Frame& f) {
             f.texture = w.CreateTexture(f.pContext, "frame", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr);
         }},
        {"ReleaseTexture", [](ResourceWarden& w, Frame& f) { w.ReleaseTexture(&f.texture); }},
        {"ClearUnusedResourcesFromCache", [](ResourceWarden& w, Frame& f) { w.ClearUnusedResourcesFromCache(f.pContext, 7); }},
        {"ReleaseSharedContext",
         [](ResourceWarden& w, Frame& f) {
             if (f.pContext)
                 w.ReleaseSharedContext(f.pContext);
             f.bContextGivenBack = true;
         }},
        // The host context is not current at its start, so the first get initialises its holder.
        {"StartUsingExternalContext",
         [](ResourceWarden& w, Frame& f) { f.bHostStarted = w.StartUsingExternalContext(f.host); }},
        {"GetExternalContext", [](ResourceWarden& w, Frame& f) { f.pHostHolder = w.GetExternalContext(f.host); }},
        {"ReleaseExternalContext",
         [](ResourceWarden& w, Frame& f) {
             if (f.pHostHolder)
                 w.ReleaseExternalContext(f.pHostHolder);
         }},
        {"Free", [](ResourceWarden& w, Frame&) { w.Free(); }},
    };
    return steps;
}

class AllocationFailureTest : public ReliabilityTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The host's context, with state of its own that no save may lose: another texture unit active,
    // a matrix pushed, a pixel store changed. It has no GL object, which would outlive the manager.
    void SetUp() override
    {
        ReliabilityTest::SetUp();
        m_pHost = &InitializedHolder(true);
        m_pHost->glActiveTextureARB(GL_TEXTURE3);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(kTranslate);
        glMatrixMode(GL_PROJECTION);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        m_hostState = ReadHostState(*m_pHost);
        // Every run starts as the later ones do, after the last release let go of every context.
        wglMakeCurrent(nullptr, nullptr);
    }

    // On a healthy heap, with the host's context current as on the host's thread: its state is as
    // the host left it, a borrow starts from the known state and gives the host its own back over the
    // plug-in's changes, and no use of the failed run is left counted.
    ::testing::AssertionResult HostContextLendsAgain(const Frame& f)
    {
        const GLContext host = m_pHost->GetGLContext();
        wglMakeCurrent(host.GetDC(), host.GetRC());
        if (ReadHostState(*m_pHost) != m_hostState)
            return ::testing::AssertionFailure() << "the host's state was not given back";
        IGLContext* pHolder = m_pWarden->GetExternalContext(host);
        if (!pHolder)
            return ::testing::AssertionFailure() << "borrowing the host context again failed";
        const bool bKnownDuring = ReadHostState(*m_pHost) == KnownStateAfterSave(m_hostState);
        HolderOf(pHolder)->SetActiveTextureStage(1);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(kScale);
        m_pWarden->ReleaseExternalContext(pHolder);
        const bool bGivenBack = ReadHostState(*m_pHost) == m_hostState;
        if (f.bHostStarted)
            m_pWarden->FinishUsingExternalContext(host);
        const int nUses = m_pWarden->GetExternalUseCount(host);
        if (!bKnownDuring)
            return ::testing::AssertionFailure() << "the borrow did not start from the known state";
        if (!bGivenBack)
            return ::testing::AssertionFailure() << "the borrow did not give the host its state back";
        if (nUses != -1)
            return ::testing::AssertionFailure() << nUses << " uses of the host context left";
        return ::testing::AssertionSuccess();
    }

    // One run with the Nth allocation failing; false when the run made fewer than N allocations.
    bool RunWithFailureAt(long nFailAt)
    {
        g_bFailed = false;
        g_nCount = 0;
        Frame frame;
        frame.host = m_pHost->GetGLContext();
        for (const SequenceStep& step : Sequence())
        {
            g_pszStep = step.pszName;
            bool bEscaped = false;
            try
            {
                ArmedAllocations armed(nFailAt);
                step.run(*m_pWarden, frame);
            }
            catch (const std::bad_alloc&)
            {
                bEscaped = true;
            }
            EXPECT_FALSE(bEscaped) << "std::bad_alloc at allocation " << nFailAt << " escaped from " << step.pszName;
            if (frame.pContext && !frame.bContextGivenBack)
                frame.pContext->MakeCurrent();
            EXPECT_TRUE(CacheIsConsistent()) << "allocation " << nFailAt << " failed, after step " << step.pszName;
            if (HasFailure())
                return false;
        }
        g_pszStep = "";
        // Whatever the failure left held is given back on a healthy heap, and the manager still serves.
        if (frame.pContext && !frame.bContextGivenBack)
        {
            frame.pContext->MakeCurrent();
            GiveBackObjects(*m_pWarden, frame);
            EXPECT_TRUE(frame.texture.pTexture == nullptr && !frame.pBuffer && !frame.pQuery && !frame.pShader)
                << "allocation " << nFailAt << ": a give-back on a healthy heap was refused";
            m_pWarden->ReleaseSharedContext(frame.pContext);
        }
        EXPECT_TRUE(HostContextLendsAgain(frame)) << "after allocation " << nFailAt << " failed";
        IGLContext* pContext = NewContext();
        EXPECT_TRUE(ManagerStillWorks(pContext)) << "after allocation " << nFailAt << " failed";
        EXPECT_TRUE(NothingLiveAfterLastRelease(pContext, 1)) << "after allocation " << nFailAt << " failed";
        return g_bFailed;
    }

    GLContextHolder* m_pHost = nullptr;
    GLStateValues m_hostState;
};

// With logging on, the records the steps write allocate too, and each of those allocations fails in
// turn as well.
TEST_P(AllocationFailureTest, EveryAllocationOfAFrameMayFail)
{
    std::set_terminate(ReportTermination);
    std::unique_ptr<LogCapture> pLog;
    if (GetParam())
        pLog = std::make_unique<LogCapture>();
    long nFailAt = 1;
    for (; nFailAt <= kMostAllocations; ++nFailAt)
    {
        if (nFailAt > 1)
            MakeManager();
        const bool bReached = RunWithFailureAt(nFailAt);
        ASSERT_FALSE(HasFailure()) << "with allocation " << nFailAt << " failing";
        if (!bReached)
            break;
        std::printf("allocation %ld failed in %s\n", nFailAt, g_pszFailedStep);
    }
    std::printf("%ld runs: the sequence makes %ld allocations on the plug-in's thread, logging %s\n", nFailAt,
                nFailAt - 1, GetParam() ? "on" : "off");
    EXPECT_LE(nFailAt, kMostAllocations) << "the sequence never completed";
    EXPECT_GT(nFailAt, 1) << "no allocation was counted, so none was made to fail";
}

INSTANTIATE_TEST_SUITE_P(Logging, AllocationFailureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });
} // namespace
