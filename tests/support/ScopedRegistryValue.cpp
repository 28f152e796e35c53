// Setting and removing a value of the library's settings key.
#include "support/ScopedRegistryValue.h"

#include <cstring>

namespace
{
// Creates or opens the settings key, writes one named string value and removes that value again at
// the end. The key itself is left in place.
const char kSettingsKey[] = "Software\\Corvane\\Common";
} // namespace

ScopedRegistryValue::ScopedRegistryValue(const char* pszName, const char* pszData) : m_name(pszName)
{
    // The value is written only if the key opened, and m_bSet needs both to succeed. The length
    // includes the terminating zero, as REG_SZ data requires: "1" is stored as 2 bytes.
    m_bSet = RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &m_hKey,
                             nullptr) == ERROR_SUCCESS &&
             RegSetValueExA(m_hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszData),
                            static_cast<DWORD>(std::strlen(pszData) + 1)) == ERROR_SUCCESS;
}

ScopedRegistryValue::~ScopedRegistryValue()
{
    if (m_hKey)
    {
        RegDeleteValueA(m_hKey, m_name.c_str());
        RegCloseKey(m_hKey);
    }
}
