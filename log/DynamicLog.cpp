// The DynamicLog registry switch.
#include "log/DynamicLog.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

bool g_bDynamicLog = false;

namespace
{
constexpr size_t kKeyPathChars = 260;
constexpr size_t kValueChars = 260;
constexpr DWORD kDataBytes = 10240;

bool ReadValueFromHive(HKEY hRoot, const char* pszKeyPath, char* pszValue)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKeyPath, 0, KEY_READ | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
        return false;
    BYTE data[kDataBytes];
    DWORD cbData = sizeof data;
    const LONG status = RegQueryValueExA(hKey, "DynamicLog", nullptr, nullptr, data, &cbData);
    RegCloseKey(hKey);
    if (status != ERROR_SUCCESS)
        return false;
    // The value's type is not looked at, so its data need not carry a terminator.
    const BYTE* pEnd = std::find(data, data + std::min<DWORD>(cbData, kValueChars - 1), 0);
    const size_t nChars = pEnd - data;
    std::memcpy(pszValue, data, nChars);
    pszValue[nChars] = '\0';
    return true;
}
} // namespace

void ReadDynamicLogSwitch()
{
    char szValue[kValueChars] = {};
    if (ReadRegistryString(szValue))
        g_bDynamicLog = szValue[0] == 'y';
}

bool ReadRegistryString(char* pszValue)
{
    char szKeyPath[kKeyPathChars] = {};
    std::snprintf(szKeyPath, sizeof szKeyPath, "Software\\Corvane\\%s", "Common");
    std::replace(szKeyPath, szKeyPath + std::strlen(szKeyPath), '/', '\\');
    return ReadValueFromHive(HKEY_CURRENT_USER, szKeyPath, pszValue)
        || ReadValueFromHive(HKEY_LOCAL_MACHINE, szKeyPath, pszValue);
}
