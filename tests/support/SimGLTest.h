// The fixture of the GL access layer's unit tests: the simulated driver's fixture with holders on
// contexts made on its window.
#pragma once

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "support/SimDriverTest.h"

#include <memory>
#include <vector>

class SimGLTest : public SimDriverTest
{
protected:
    void TearDown() override;

    // A holder on a new context, initialised with the driver as configured at this point.
    GLContextHolder& InitializedHolder(bool bExternal = false);
    // The same, and the result of Initialize.
    bool InitializeHolder(GLContextHolder& holder, bool bExternal = false);

    std::vector<std::unique_ptr<GLContextHolder>> m_holders;
};
