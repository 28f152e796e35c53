// The cache budget on the simulated driver: sized from each vendor's memory figures by the first
// holder that initialises, once, and never by one that fails.
#include "support/ManagerTest.h"

#include "support/LogCapture.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
class CacheSizeTest : public ManagerTest
{
};

std::vector<std::string> BudgetMessages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const std::string& text : log.Texts())
        if (text.rfind("FreeMemory is", 0) == 0 || text.rfind("TotalMemory is", 0) == 0 ||
            text.rfind("Cache size is", 0) == 0)
            messages.push_back(text);
    return messages;
}

TEST_F(CacheSizeTest, BudgetFollowsTheFirstMemoryFigureTheCardGives)
{
    struct BudgetCase
    {
        const char* pszName;
        std::function<void(SimGLControl&)> configure;
        std::vector<std::string> messages;
    };
    const BudgetCase cases[] = {
        {"NVX free memory",
         [](SimGLControl& sim) {
             sim.AddExtension("GL_NVX_gpu_memory_info");
             sim.SetMemory(SimGLMemory::NvxAvailableKB, 1000000);
         },
         {"FreeMemory is 1000000 KB, cache size is 300000 KB", "TotalMemory is 1048576 KB, cache size is 300000 KB",
          "Cache size is 300000 KB"}},
        {"ATI free memory, however small",
         [](SimGLControl& sim) {
             sim.AddExtension("GL_ATI_meminfo");
             sim.SetMemory(SimGLMemory::AtiFreeKB, 3);
         },
         {"FreeMemory is 3 KB, cache size is 0 KB", "TotalMemory is -1 KB, cache size is 0 KB",
          "Cache size is 0 KB"}},
        {"AMD total memory",
         [](SimGLControl& sim) {
             sim.HideEntryPoint("wglGetGPUIDsAMD", false);
             sim.HideEntryPoint("wglGetGPUInfoAMD", false);
             sim.SetMemory(SimGLMemory::AmdGpuRamMB, 2048);
             sim.SetString(GL_VENDOR, "ATI Technologies Inc.");
         },
         {"FreeMemory is -1 KB, cache size is -1 KB", "TotalMemory is 2097152 KB, cache size is 524288 KB",
          "Cache size is 327680 KB"}},
        // A driver that keeps texture memory in this 32-bit process (zink on lavapipe reports 2 GB) gets
        // no more than the process can hold besides everything else.
        {"NVX free memory in gigabytes",
         [](SimGLControl& sim) {
             sim.AddExtension("GL_NVX_gpu_memory_info");
             sim.SetMemory(SimGLMemory::NvxAvailableKB, 2097152);
         },
         {"FreeMemory is 2097152 KB, cache size is 629145 KB",
          "TotalMemory is 1048576 KB, cache size is 629145 KB", "Cache size is 327680 KB"}},
        {"no memory figure",
         [](SimGLControl&) {},
         {"FreeMemory is -1 KB, cache size is -1 KB", "TotalMemory is -1 KB, cache size is -1 KB",
          "Cache size is 131072 KB"}},
    };
    for (const BudgetCase& c : cases)
    {
        // A manager for each case, since only its first initialisation sizes the budget; the old one
        // goes before the driver reset takes its contexts.
        m_pWarden.reset();
        m_sim.Reset();
        c.configure(m_sim);
        MakeManager();
        LogCapture log;
        IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
        ASSERT_NE(pContext, nullptr) << c.pszName;
        EXPECT_EQ(BudgetMessages(log), c.messages) << c.pszName;
        const std::vector<std::string> lines = log.Lines(c.messages.back());
        ASSERT_EQ(lines.size(), 1u) << c.pszName;
        EXPECT_NE(lines[0].find("ResourceWarden::GetSharedContext()::ResourceWarden::InitCacheSize(): Text"),
                  std::string::npos)
            << lines[0];
        m_pWarden->ReleaseSharedContext(pContext);
        wglMakeCurrent(nullptr, nullptr);
    }
}

TEST_F(CacheSizeTest, SizedOnceAndNeverByAHolderThatFails)
{
    LogCapture log;
    m_sim.SetString(GL_VERSION, "1.3 SimGL");
    EXPECT_EQ(m_pWarden->GetSharedContext(GLContext()), nullptr);
    EXPECT_TRUE(BudgetMessages(log).empty());

    m_sim.SetString(GL_VERSION, nullptr);
    IGLContext* pFirst = m_pWarden->GetSharedContext(GLContext());
    IGLContext* pSecond = m_pWarden->GetSharedContext(GLContext());
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(BudgetMessages(log).size(), 3u) << "only the first holder that initialises sizes the cache";
    m_pWarden->ReleaseSharedContext(pFirst);
    m_pWarden->ReleaseSharedContext(pSecond);
}

// A user sets the budget with "CacheBudgetKB" beside the log switch, as a number or as its text, read
// when the library is loaded; a value that is no number of kilobytes leaves the derived budget.
TEST_F(CacheSizeTest, BudgetSetInTheRegistryReplacesTheDerivedOne)
{
    const struct
    {
        const char* pszCase;
        DWORD dwType;
        std::string data;
        long long nBudgetKB;
    } cases[] = {
        {"a number", REG_DWORD, std::string("\x00\x10\x00\x00", 4), 4096},
        {"its text", REG_SZ, "8192", 8192},
        {"no number", REG_SZ, "lots", 131072},
        {"negative", REG_SZ, "-5", 131072},
    };
    for (const auto& c : cases)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Corvane\\Common", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &hKey, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(hKey, "CacheBudgetKB", 0, c.dwType, reinterpret_cast<const BYTE*>(c.data.data()),
                                 static_cast<DWORD>(c.data.size() + (c.dwType == REG_SZ ? 1 : 0))),
                  ERROR_SUCCESS);
        m_pWarden.reset();
        MakeManager();
        RegDeleteValueA(hKey, "CacheBudgetKB");
        RegCloseKey(hKey);
        IGLContext* pContext = m_pWarden->GetSharedContext(GLContext());
        ASSERT_NE(pContext, nullptr) << c.pszCase;
        EXPECT_EQ(m_pWarden->GetMaxCacheSize(), c.nBudgetKB) << c.pszCase;
        m_pWarden->ReleaseSharedContext(pContext);
        wglMakeCurrent(nullptr, nullptr);
    }
}
} // namespace
