// The fixture of the tests that use Warden.dll the way a plug-in does, on real GL: the library loaded
// through LoadLibrary, one reference to the resource manager, and on request a context of the
// plug-in's own. At the end everything is given back, the last reference goes to 0, and no context
// of the manager's (nor its window) may be left.
#pragma once

#include "support/WardenLibrary.h"

#include <gtest/gtest.h>

class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A context of the manager's own, current on this thread; TearDown gives it back.
    IGLContext* OwnContext();

    WardenLibrary m_library;
    IResourceWardenExternalContext* m_pWarden = nullptr;

private:
    IGLContext* m_pOwnContext = nullptr;
};
