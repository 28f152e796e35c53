// Fixture of the wrapper tests on the simulated driver: a driver reset to its defaults, a context
// with an initialised holder on it, and the call log read by function.
#pragma once

#include "testing/simgl/SimGLControl.h"
#include "tests/unit/wrappers/GLTestContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class SimWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsLoaded()) << "the simulated opengl32.dll must be the one loaded";
        m_sim.Reset();
        ASSERT_NO_FATAL_FAILURE(StartContext());
    }

    void TearDown() override
    {
        m_pGL.reset();
        m_sim.Reset();
    }

    // A new context and holder, for a test that changed the driver's configuration first. The call
    // log starts empty.
    void StartContext()
    {
        m_pGL.reset();
        m_pGL = std::make_unique<GLTestContext>();
        ASSERT_TRUE(m_pGL->Create()) << "the holder must find the simulated context good enough";
        m_sim.ClearCalls();
    }

    GLContextHolder& Holder() { return m_pGL->Holder(); }

    // The logged calls of one function, in order.
    std::vector<std::string> Calls(const std::string& function) const
    {
        std::vector<std::string> calls;
        for (const std::string& line : m_sim.CallLog())
        {
            if (line.compare(0, function.size() + 1, function + "(") == 0)
                calls.push_back(line);
        }
        return calls;
    }

    SimGLControl m_sim;
    std::unique_ptr<GLTestContext> m_pGL;
};
