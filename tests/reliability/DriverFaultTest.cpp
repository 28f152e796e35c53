// Driver failures at each step of a plug-in's frame on the simulated driver: every public step (a
// context, each kind of request, a render target, a read-back, an eviction, Free) run once with the
// driver refusing storage, with GL_OUT_OF_MEMORY pending (while logging, and without it),
// refusing wglMakeCurrent, or faulting inside a driver call during Free. Each step either fails as
// its slot reports failure or succeeds with a usable object; the cache stays consistent, the manager
// serves every kind afterwards, and after the last release nothing of the manager's is alive.
#include "ReliabilityFixture.h"

#include "PixelFormatCode.h"
#include "support/LogCapture.h"

#include <GL/glext.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
enum class Step
{
    GetContext,
    CreateTexture,
    CreateBuffer,
    CreateQuery,
    CreateProgram,
    SetRenderTarget,
    DumpTexture,
    Evict,
    Free,
};

enum class Fault
{
    FailAllocation,      // FailAllocations(1)
    OutOfMemoryLogged,   // QueueError(GL_OUT_OF_MEMORY), pending before the step, while logging
    OutOfMemoryUnlogged, // the same without logging, when only the allocation checks read errors
    FailMakeCurrent,     // FailMakeCurrent(1, ERROR_BUSY)
    FaultIn,             // an access violation inside the named function
};

struct DriverFault
{
    Step step;
    Fault fault;
    const char* pszFunction; // for FaultIn
    std::string name;
};

std::ostream& operator<<(std::ostream& stream, const DriverFault& row)
{
    return stream << row.name;
}

// Each step with the failures it meets: the driver calls it makes that can fail (storage, the error
// read while logging, a switch of context) and, during Free, the one pass that runs driver code under
// a guard, a fault inside each call it makes (a fault in any other step would take the process down
// by design). A context already current is not made current again, so a request on it never meets a
// failing wglMakeCurrent; queries and programs need no storage; an eviction reads no error.
std::vector<DriverFault> Rows()
{
    const struct
    {
        Step step;
        const char* pszStep;
        std::vector<Fault> faults;
    } steps[] = {
        {Step::GetContext, "GetContext", {Fault::OutOfMemoryLogged, Fault::OutOfMemoryUnlogged, Fault::FailMakeCurrent}},
        {Step::CreateTexture, "CreateTexture",
         {Fault::FailAllocation, Fault::OutOfMemoryLogged, Fault::OutOfMemoryUnlogged}},
        {Step::CreateBuffer, "CreateBuffer", {Fault::FailAllocation, Fault::OutOfMemoryLogged, Fault::OutOfMemoryUnlogged}},
        {Step::CreateQuery, "CreateQuery", {Fault::OutOfMemoryUnlogged}},
        {Step::CreateProgram, "CreateProgram", {Fault::OutOfMemoryLogged, Fault::OutOfMemoryUnlogged}},
        {Step::SetRenderTarget, "SetRenderTarget",
         {Fault::FailAllocation, Fault::OutOfMemoryLogged, Fault::OutOfMemoryUnlogged}},
        {Step::DumpTexture, "DumpTexture", {Fault::OutOfMemoryLogged, Fault::OutOfMemoryUnlogged}},
        {Step::Evict, "Evict", {Fault::FailMakeCurrent}},
        {Step::Free, "Free", {Fault::FailMakeCurrent}},
    };
    const char* const apFaults[] = {"FailAllocation", "OutOfMemoryLogged", "OutOfMemoryUnlogged", "FailMakeCurrent"};
    std::vector<DriverFault> rows;
    for (const auto& step : steps)
        for (Fault fault : step.faults)
            rows.push_back({step.step, fault, nullptr,
                            std::string(step.pszStep) + "_" + apFaults[static_cast<int>(fault)]});
    for (const char* pszFunction : {"glDeleteTextures", "glDeleteBuffersARB", "glDeleteFramebuffersEXT",
                                    "glDeleteRenderbuffersEXT", "glDeleteObjectARB", "glDeleteQueriesARB",
                                    "glBindTexture", "wglMakeCurrent", "wglDeleteContext"})
        rows.push_back({Step::Free, Fault::FaultIn, pszFunction, std::string("Free_FaultIn_") + pszFunction});
    return rows;
}

class DriverFaultTest : public ReliabilityTest, public ::testing::WithParamInterface<DriverFault>
{
protected:
    // Objects of every kind held by the plug-in, and idle ones of every kind in the cache (a render
    // target's framebuffer and multisampled depth and colour buffers among them), so that every step
    // and every delete path of Free has work to do.
    void Prepare()
    {
        m_pContext = NewContext();
        ASSERT_NE(m_pContext, nullptr);
        ASSERT_TRUE(ManagerStillWorks(m_pContext));
        TextureHandle idle = m_pWarden->CreateTexture(m_pContext, "idle", 32, 32, PF_BGRA8, nullptr, 0, 0, nullptr);
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &idle, 4, true, false));
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
        m_pWarden->ReleaseTexture(&idle);
        // Idle objects on a second context, given back, which an eviction asked on the first must
        // switch to.
        IGLContext* pSecond = NewContext();
        ASSERT_NE(pSecond, nullptr);
        TextureHandle other = m_pWarden->CreateTexture(pSecond, "", 8, 8, PF_BGRA8, nullptr, 0, 0, nullptr);
        IGLBuffer2* pOther = m_pWarden->CreateBuffer(pSecond, "", 64, GL_STATIC_DRAW_ARB, 0, nullptr);
        ASSERT_TRUE(other.pTexture && pOther);
        m_pWarden->ReleaseTexture(&other);
        ASSERT_TRUE(m_pWarden->ReleaseBuffer(pOther));
        m_pWarden->ReleaseSharedContext(pSecond);
        ASSERT_TRUE(m_pContext->MakeCurrent());
        m_texture = m_pWarden->CreateTexture(m_pContext, "held", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr);
        m_pBuffer = m_pWarden->CreateBuffer(m_pContext, "held", 256, GL_STATIC_DRAW_ARB, 0, nullptr);
        m_pQuery = m_pWarden->CreateQueryObject(m_pContext, "held", nullptr);
        m_pShader = NewShader();
        ASSERT_TRUE(m_texture.pTexture && m_pBuffer && m_pQuery && m_pShader);
        ASSERT_TRUE(CacheIsConsistent());
    }

    IGLShader* NewShader()
    {
        return m_pWarden->CreateShader(m_pContext, kReliabilityVertex, kReliabilityFragment, nullptr, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0);
    }

    // Free frees only what no caller holds: the plug-in gives everything back first, on a healthy
    // driver.
    void LetGoBeforeFree()
    {
        GiveBackHeld();
        for (IGLContext* pContext : m_extraContexts)
        {
            pContext->MakeCurrent();
            m_pWarden->ReleaseSharedContext(pContext);
        }
        m_extraContexts.clear();
        m_pContext->MakeCurrent();
        m_pWarden->ReleaseSharedContext(m_pContext);
        wglMakeCurrent(nullptr, nullptr);
        m_pContext = nullptr;
    }

    // The second context, given back in Prepare, would be handed out again; taken here, the step's
    // request makes a context anew.
    void TakeTheIdleContext()
    {
        IGLContext* pIdle = m_pWarden->GetSharedContext(GLContext());
        ASSERT_NE(pIdle, nullptr);
        m_extraContexts.push_back(pIdle);
        ASSERT_TRUE(m_pContext->MakeCurrent());
    }

    void Inject(const DriverFault& row)
    {
        switch (row.fault)
        {
        case Fault::FailAllocation:
            m_sim.FailAllocations(1);
            break;
        case Fault::OutOfMemoryLogged:
            m_pLog = std::make_unique<LogCapture>();
            m_sim.QueueError(GL_OUT_OF_MEMORY);
            break;
        case Fault::OutOfMemoryUnlogged:
            m_sim.QueueError(GL_OUT_OF_MEMORY);
            break;
        case Fault::FailMakeCurrent:
            m_sim.FailMakeCurrent(1, ERROR_BUSY);
            break;
        case Fault::FaultIn:
            m_sim.FaultIn(row.pszFunction, 1);
            break;
        }
    }

    // How many calls the step made that the failure lies in wait for.
    long CallsMeetingTheFault(const DriverFault& row) const
    {
        switch (row.fault)
        {
        case Fault::FailAllocation:
            return m_sim.CallCount("glTexImage2D") + m_sim.CallCount("glBufferDataARB") +
                   m_sim.CallCount("glRenderbufferStorageEXT") + m_sim.CallCount("glRenderbufferStorageMultisampleEXT");
        case Fault::OutOfMemoryLogged:
        case Fault::OutOfMemoryUnlogged:
            return m_sim.CallCount("glGetError");
        case Fault::FailMakeCurrent:
            return m_sim.CallCount("wglMakeCurrent");
        case Fault::FaultIn:
            return m_sim.CallCount(row.pszFunction);
        }
        return 0;
    }

    // Whatever of the injected failure the step did not meet goes, so that the checks after it see a
    // healthy driver.
    void ClearFault(const DriverFault& row)
    {
        m_sim.FailAllocations(0);
        m_sim.FailMakeCurrent(0, ERROR_SUCCESS);
        if (row.pszFunction)
            m_sim.FaultIn(row.pszFunction, 0);
        if (m_pContext && m_pContext->MakeCurrent())
            for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
            {
            }
        if (m_pLog)
        {
            EXPECT_TRUE(NoScopeLeftOpen());
            m_pLog.reset();
        }
    }

    // Runs the step and returns whether it reported success; a step that does must hand out an
    // object that works.
    bool RunStep(Step step)
    {
        switch (step)
        {
        case Step::GetContext:
        {
            IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
            if (pContext)
            {
                EXPECT_EQ(wglGetCurrentContext(), ContextOf(pContext)) << "a new context is current on return";
                m_extraContexts.push_back(pContext);
            }
            return pContext != nullptr;
        }
        case Step::CreateTexture:
        {
            TextureHandle texture =
                m_pWarden->CreateTexture(m_pContext, "", 64, 64, PF_BGRA32F, nullptr, 0, 0, nullptr);
            const bool bMade = texture.pTexture != nullptr;
            if (bMade)
            {
                EXPECT_TRUE(texture.pTexture->IsValid());
            }
            m_pWarden->ReleaseTexture(&texture);
            return bMade;
        }
        case Step::CreateBuffer:
            if (IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(m_pContext, "", 4096, GL_STREAM_READ_ARB, 0, nullptr))
            {
                EXPECT_TRUE(pBuffer->IsValid());
                EXPECT_TRUE(m_pWarden->ReleaseBuffer(pBuffer));
                return true;
            }
            return false;
        case Step::CreateQuery:
            if (IGLQueryObject* pQuery = m_pWarden->CreateQueryObject(m_pContext, "", nullptr))
            {
                EXPECT_TRUE(pQuery->IsValid());
                EXPECT_TRUE(m_pWarden->ReleaseQueryObject(pQuery));
                return true;
            }
            return false;
        case Step::CreateProgram:
        {
            // Another source than the held program's, so that it is built anew.
            IGLShader* pShader = m_pWarden->CreateShader(
                m_pContext, kReliabilityVertex, "uniform vec4 tint;\nvoid main() { gl_FragColor = tint; }\n", nullptr,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            if (pShader)
            {
                EXPECT_TRUE(pShader->IsValid());
                EXPECT_TRUE(m_pWarden->ReleaseShader(pShader));
            }
            return pShader != nullptr;
        }
        case Step::SetRenderTarget:
            // A size no cached framebuffer has, with depth and samples: new storage of every kind.
            m_target = m_pWarden->CreateTexture(m_pContext, "", 48, 24, PF_BGRA8, nullptr, 0, 0, nullptr);
            return m_target.pTexture && m_pWarden->SetRenderTarget(m_pContext, &m_target, 2, true, true);
        case Step::DumpTexture:
        {
            std::vector<unsigned char> pixels(16 * 16 * 4 + 64, 0xA5);
            const bool bRead = m_pWarden->DumpTexture(m_pContext, &m_texture, 16, 16, 0, pixels.data());
            for (size_t i = 16 * 16 * 4; i < pixels.size(); ++i)
                EXPECT_EQ(pixels[i], 0xA5) << "written past the rows at " << i;
            return bRead;
        }
        case Step::Evict:
            m_pWarden->ClearUnusedResourcesFromCache(m_pContext,
                                                     RESOURCE_KIND_TEXTURES | RESOURCE_KIND_RENDER_BUFFERS |
                                                         RESOURCE_KIND_BUFFERS);
            EXPECT_EQ(wglGetCurrentContext(), ContextOf(m_pContext)) << "the caller's context is current again";
            return true;
        case Step::Free:
            m_pWarden->Free();
            return true;
        }
        return false;
    }

    // Gives back what is held; what a give-back refuses stays held for the next try.
    void GiveBackHeld()
    {
        m_pWarden->ReleaseTexture(&m_texture);
        m_pWarden->ReleaseTexture(&m_target);
        if (m_pBuffer && m_pWarden->ReleaseBuffer(m_pBuffer))
            m_pBuffer = nullptr;
        if (m_pQuery && m_pWarden->ReleaseQueryObject(m_pQuery))
            m_pQuery = nullptr;
        if (m_pShader && m_pWarden->ReleaseShader(m_pShader))
            m_pShader = nullptr;
    }

    IGLContext* m_pContext = nullptr;
    std::vector<IGLContext*> m_extraContexts;
    TextureHandle m_texture = {};
    TextureHandle m_target = {};
    IGLBuffer2* m_pBuffer = nullptr;
    IGLQueryObject* m_pQuery = nullptr;
    IGLShader* m_pShader = nullptr;
    std::unique_ptr<LogCapture> m_pLog;
};

TEST_P(DriverFaultTest, StepFailsCleanlyOrSucceedsAndNothingIsLeft)
{
    const DriverFault& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    if (row.step == Step::Free)
    {
        LetGoBeforeFree();
    }
    if (row.step == Step::GetContext)
    {
        ASSERT_NO_FATAL_FAILURE(TakeTheIdleContext());
    }

    m_sim.ClearCalls();
    Inject(row);
    const bool bSucceeded = RunStep(row.step);
    const long nMet = CallsMeetingTheFault(row);
    ClearFault(row);
    // A queued error is pending before the step's own calls. Without logging the library reads errors
    // only around its allocations, where it clears what was pending first, so that error must not
    // fail the step; every other row must reach its failure, with either result.
    if (row.fault == Fault::OutOfMemoryUnlogged)
    {
        EXPECT_TRUE(bSucceeded) << "an error pending from before the step was blamed on it";
    }
    else
    {
        EXPECT_GT(nMet, 0) << "the step never met the failure";
    }
    EXPECT_TRUE(CacheIsConsistent());

    if (m_pContext)
    {
        EXPECT_TRUE(m_pContext->MakeCurrent());
        EXPECT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
        EXPECT_TRUE(ManagerStillWorks(m_pContext));
        GiveBackHeld();
        EXPECT_TRUE(m_texture.pTexture == nullptr && !m_pBuffer && !m_pQuery && !m_pShader)
            << "a give-back on a healthy driver was refused";
    }
    for (IGLContext* pContext : m_extraContexts)
    {
        pContext->MakeCurrent();
        m_pWarden->ReleaseSharedContext(pContext);
    }
    EXPECT_TRUE(CacheIsConsistent());
    EXPECT_TRUE(NothingLiveAfterLastRelease(m_pContext));
}

INSTANTIATE_TEST_SUITE_P(Steps, DriverFaultTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<DriverFault>& info) { return info.param.name; });
} // namespace
