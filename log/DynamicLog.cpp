// The DynamicLog and DynamicTrace registry switches.
#include "log/DynamicLog.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Looks settings up in the registry, the current user's hive before the local machine's, and hands
// each back as text. The two switches are set from the first character of that text, and both
// share this zeroed word, so they are off until a read turns them on.
DynamicSwitches g_dynamicSwitches = {};

namespace
{
constexpr size_t kKeyPathChars = 260;
constexpr size_t kValueChars = 260;
constexpr DWORD kDataBytes = 10240;

// A REG_DWORD is given as its decimal text, so that callers read every value as text.
bool ReadValueFromHive(HKEY hRoot, const char* pszKeyPath, const char* pszName, char* pszValue)
{
    HKEY hKey = nullptr;
    // The 64-bit view is asked for, so a 32-bit process is not redirected to its own copy of the
    // key.
    if (RegOpenKeyExA(hRoot, pszKeyPath, 0, KEY_READ | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
        return false;
    BYTE data[kDataBytes];
    DWORD cbData = sizeof data;
    DWORD dwType = REG_NONE;
    const LONG status = RegQueryValueExA(hKey, pszName, nullptr, &dwType, data, &cbData);
    RegCloseKey(hKey);
    // Data longer than the buffer ends here too, as not found.
    if (status != ERROR_SUCCESS)
        return false;
    // A value of 1 becomes "1", so a REG_DWORD never turns a switch on.
    if (dwType == REG_DWORD && cbData == sizeof(DWORD))
    {
        DWORD dwValue = 0;
        std::memcpy(&dwValue, data, sizeof dwValue);
        std::snprintf(pszValue, kValueChars, "%lu", static_cast<unsigned long>(dwValue));
        return true;
    }
    // Any other type is taken as text, which need not carry a terminator.
    const BYTE* pEnd = std::find(data, data + std::min<DWORD>(cbData, kValueChars - 1), 0);
    // Stops at the first zero byte or after 259 bytes, leaving room for the terminator.
    const size_t nChars = pEnd - data;
    std::memcpy(pszValue, data, nChars);
    pszValue[nChars] = '\0';
    return true;
}

// Leaves the switch as it was when neither hive has the value.
void ReadSwitch(const char* pszName, bool& bSwitch)
{
    char szValue[kValueChars] = {};
    if (ReadRegistrySetting(pszName, szValue))
        bSwitch = szValue[0] == 'y';
}
} // namespace

void ReadDynamicLogSwitch()
{
    ReadSwitch("DynamicLog", g_bDynamicLog);
    ReadSwitch("DynamicTrace", g_bDynamicTrace);
}

bool ReadRegistryString(char* pszValue)
{
    return ReadRegistrySetting("DynamicLog", pszValue);
}

bool ReadRegistrySetting(const char* pszName, char* pszValue)
{
    char szKeyPath[kKeyPathChars] = {};
    std::snprintf(szKeyPath, sizeof szKeyPath, "Software\\Corvane\\%s", "Common");
    std::replace(szKeyPath, szKeyPath + std::strlen(szKeyPath), '/', '\\');
    // The first hive with the value decides: a user's "n" hides the machine's "y".
    return ReadValueFromHive(HKEY_CURRENT_USER, szKeyPath, pszName, pszValue)
        || ReadValueFromHive(HKEY_LOCAL_MACHINE, szKeyPath, pszName, pszValue);
}
