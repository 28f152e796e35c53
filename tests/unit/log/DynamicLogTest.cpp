// The DynamicLog switch as read from both registry hives.
#include "log/DynamicLog.h"

#include "support/ScopedDynamicLog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const char kKeyPath[] = "Software\\Corvane\\Common";
const char kValueName[] = "DynamicLog";

// The "DynamicLog" value of one hive, set or removed by a test; whatever was there before is put back.
class RegistryValue
{
public:
    // Creates the key if it is missing and leaves it in place afterwards; only the value is
    // restored. Opening the 64-bit view makes 32-bit and 64-bit builds use the same key. Write
    // access under HKEY_LOCAL_MACHINE normally needs an elevated process.
    explicit RegistryValue(HKEY hRoot) : m_hKey(nullptr)
    {
        EXPECT_EQ(RegCreateKeyExA(hRoot, kKeyPath, 0, nullptr, 0, KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                                  &m_hKey, nullptr),
                  ERROR_SUCCESS);
        DWORD cbData = 0;
        // With no data buffer the query gives only the type and size, which sizes the buffer for
        // the second call.
        m_bHadValue = RegQueryValueExA(m_hKey, kValueName, nullptr, &m_dwOldType, nullptr, &cbData) == ERROR_SUCCESS;
        if (m_bHadValue)
        {
            m_oldData.resize(cbData);
            RegQueryValueExA(m_hKey, kValueName, nullptr, &m_dwOldType, m_oldData.data(), &cbData);
        }
    }

    ~RegistryValue()
    {
        if (m_bHadValue)
            RegSetValueExA(m_hKey, kValueName, 0, m_dwOldType, m_oldData.data(), static_cast<DWORD>(m_oldData.size()));
        else
            RegDeleteValueA(m_hKey, kValueName);
        RegCloseKey(m_hKey);
    }

    // A copy would restore the value and close the same key handle a second time.
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;

    // Null removes the value.
    void SetString(const char* pszText)
    {
        if (!pszText)
        {
            RegDeleteValueA(m_hKey, kValueName);
            return;
        }
        // The terminator is part of the stored data, so "y" is written as two bytes.
        SetData(REG_SZ, std::string(pszText, std::strlen(pszText) + 1));
    }

    void SetData(DWORD dwType, const std::string& data)
    {
        ASSERT_EQ(RegSetValueExA(m_hKey, kValueName, 0, dwType, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }

private:
    HKEY m_hKey;
    bool m_bHadValue;
    DWORD m_dwOldType = 0;
    std::vector<BYTE> m_oldData;
};

TEST(DynamicLogTest, SwitchFollowsTheCurrentUserThenTheLocalMachine)
{
    struct Case
    {
        const char* pszUser;  // null: no value
        const char* pszMachine;
        bool bFound;
        const char* pszRead;
        bool bOn;
    };
    // A user value hides the machine value even when it is empty or means off: "" over "y" reads
    // "" and stays off. Only the exact lower-case "y" and "yes" switch on among these cases; "Y"
    // and "true" do not.
    const Case cases[] = {
        {"y", nullptr, true, "y", true},
        {"yes", nullptr, true, "yes", true},
        {"Y", nullptr, true, "Y", false},
        {"", "y", true, "", false},
        {"n", "y", true, "n", false},
        {nullptr, "yes", true, "yes", true},
        {nullptr, "true", true, "true", false},
        {nullptr, nullptr, false, "", false},
    };
    ScopedDynamicLog restore(false);
    RegistryValue user(HKEY_CURRENT_USER);
    RegistryValue machine(HKEY_LOCAL_MACHINE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("user ") + (c.pszUser ? c.pszUser : "(none)") + ", machine "
                     + (c.pszMachine ? c.pszMachine : "(none)"));
        user.SetString(c.pszUser);
        machine.SetString(c.pszMachine);

        char szValue[260] = {};
        EXPECT_EQ(ReadRegistryString(szValue), c.bFound);
        EXPECT_STREQ(szValue, c.pszRead);

        // Cleared for each case, so a true comes from this read and not from the case before.
        g_bDynamicLog = false;
        ReadDynamicLogSwitch();
        EXPECT_EQ(g_bDynamicLog, c.bOn);
    }
}

TEST(DynamicLogTest, ValueIsReadAsTextWhateverItsTypeAndCut)
{
    RegistryValue user(HKEY_CURRENT_USER);
    char szValue[260];

    user.SetData(REG_BINARY, "yes");  // no terminator in the data
    // The filler leaves no zero byte in the buffer, so the text ends after "yes" only if the
    // reader writes the terminator itself.
    std::memset(szValue, 'x', sizeof szValue);
    ASSERT_TRUE(ReadRegistryString(szValue));
    EXPECT_STREQ(szValue, "yes");

    // 301 bytes go into a buffer of 260: 259 characters are kept and the last byte holds the
    // terminator.
    user.SetData(REG_SZ, std::string(300, 'y') + '\0');
    std::memset(szValue, 'x', sizeof szValue);
    ASSERT_TRUE(ReadRegistryString(szValue));
    EXPECT_EQ(std::string(szValue), std::string(259, 'y'));
}
} // namespace
