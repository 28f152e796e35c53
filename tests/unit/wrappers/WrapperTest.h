// The wrapper tests' fixture: a holder initialised on a context of the simulated driver, current on
// this thread, with the call log emptied.
#pragma once

#include "support/SimGLTest.h"

#include <string>

class WrapperTest : public SimGLTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SimGLTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartContext());
    }

    // A new context and holder, for a test that changed the driver's configuration first. The call
    // log starts empty.
    void StartContext()
    {
        m_pHolder = &InitializedHolder();
        ASSERT_TRUE(m_pHolder->IsValid()) << "the holder must find the simulated context good enough";
        m_sim.ClearCalls();
    }

    GLContextHolder& Holder() { return *m_pHolder; }

    // The GL calls since the log was last emptied; asking WGL which context is current is none.
    size_t GLCallCount() const
    {
        size_t nCalls = 0;
        for (const std::string& line : m_sim.CallLog())
            nCalls += line.rfind("gl", 0) == 0 ? 1 : 0;
        return nCalls;
    }

    GLContextHolder* m_pHolder = nullptr;
};
