// Setting and removing the DynamicLog registry value.
#include "support/ScopedDynamicLogValue.h"

#include <cstring>

namespace
{
// Writes a string value under the current user's key on construction and deletes it on
// destruction, which needs the key handle kept open in between.
const char kSwitchKey[] = "Software\\Corvane\\Common";
const char kSwitchValue[] = "DynamicLog";
} // namespace

ScopedDynamicLogValue::ScopedDynamicLogValue(const char* pszData)
{
    m_bSet = RegCreateKeyExA(HKEY_CURRENT_USER, kSwitchKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &m_hKey, nullptr) ==
                 ERROR_SUCCESS &&
             RegSetValueExA(m_hKey, kSwitchValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszData),
                            static_cast<DWORD>(std::strlen(pszData) + 1)) == ERROR_SUCCESS;
}

ScopedDynamicLogValue::~ScopedDynamicLogValue()
{
    // Null if the key could not be opened, and then there is nothing to delete or close.
    if (m_hKey)
    {
        RegDeleteValueA(m_hKey, kSwitchValue);
        RegCloseKey(m_hKey);
    }
}
