// The external-context tests' fixture: the manager fixture with a context of the plug-in's own current
// on this thread, and host contexts made on the same window that are current nowhere.
#pragma once

#include "support/ManagerTest.h"

#include <cstdio>
#include <string>

class ExternalContextTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        m_plugin = PluginContext();
        m_host = HostContext();
    }

    GLContext HostContext() { return GLContext(m_window.CreateContext(), m_window.DeviceContext()); }

    int UseCount(const GLContext& context) const { return m_pWarden->GetExternalUseCount(context); }

    // A record's text with the host context's handle in it, as "%d" or "%x" shows it.
    std::string WithHost(const char* pszFormat) const
    {
        char szText[256];
        std::snprintf(szText, sizeof szText, pszFormat, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_host.GetRC())));
        return szText;
    }

    GLContext m_plugin;
    GLContext m_host;
};
