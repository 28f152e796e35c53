// Turning the library's log switch on and putting it back.
#include "DynamicLogSwitch.h"

#include <shlobj.h>

namespace
{
const char kSettingsKey[] = "Software\\Corvane\\Common";
const char kSettingsParentKey[] = "Software\\Corvane";
const char kSwitchName[] = "DynamicLog";
const char kOn[] = "yes";
// The first read's room for the old value; a longer one is read again at its length.
const DWORD kValueBytes = 1024;

std::string Problem(const char* pszWhat, LONG nError)
{
    return std::string(pszWhat) + " (error " + std::to_string(nError) + ")";
}

bool IsEmptyKey(HKEY hKey)
{
    DWORD dwSubkeys = 0;
    DWORD dwValues = 0;
    return RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &dwSubkeys, nullptr, nullptr, &dwValues, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           dwSubkeys == 0 && dwValues == 0;
}

bool KeyExists(const char* pszKey)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, pszKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

// Deletes the key when it holds nothing.
void DeleteIfEmpty(const char* pszKey)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, pszKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
        return;
    const bool bEmpty = IsEmptyKey(hKey);
    RegCloseKey(hKey);
    if (bEmpty)
        RegDeleteKeyA(HKEY_CURRENT_USER, pszKey);
}
} // namespace

DynamicLogSwitch::DynamicLogSwitch()
    : m_hKey(nullptr), m_bParentCreated(!KeyExists(kSettingsParentKey)), m_bKeyCreated(false), m_bHadValue(false),
      m_dwType(REG_NONE)
{
    DWORD dwDisposition = 0;
    const LONG nCreated = RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0,
                                          KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &m_hKey,
                                          &dwDisposition);
    if (nCreated != ERROR_SUCCESS)
    {
        m_hKey = nullptr;
        m_sFailure = Problem("the settings key cannot be opened", nCreated);
        return;
    }
    m_bKeyCreated = dwDisposition == REG_CREATED_NEW_KEY;
    ReadOldValue();
    const LONG nSet = RegSetValueExA(m_hKey, kSwitchName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kOn), sizeof(kOn));
    if (nSet != ERROR_SUCCESS)
        m_sFailure = Problem("the switch cannot be set", nSet);
}

void DynamicLogSwitch::ReadOldValue()
{
    DWORD cbData = kValueBytes;
    m_oldData.resize(cbData);
    LONG nRead = RegQueryValueExA(m_hKey, kSwitchName, nullptr, &m_dwType, m_oldData.data(), &cbData);
    if (nRead == ERROR_MORE_DATA)
    {
        m_oldData.resize(cbData);
        nRead = RegQueryValueExA(m_hKey, kSwitchName, nullptr, &m_dwType, m_oldData.data(), &cbData);
    }
    m_bHadValue = nRead == ERROR_SUCCESS;
    m_oldData.resize(m_bHadValue ? cbData : 0);
}

DynamicLogSwitch::~DynamicLogSwitch()
{
    if (!m_hKey)
        return;
    if (m_bHadValue)
        RegSetValueExA(m_hKey, kSwitchName, 0, m_dwType, m_oldData.data(), static_cast<DWORD>(m_oldData.size()));
    else
        RegDeleteValueA(m_hKey, kSwitchName);
    RegCloseKey(m_hKey);
    if (m_bKeyCreated)
        DeleteIfEmpty(kSettingsKey);
    if (m_bParentCreated)
        DeleteIfEmpty(kSettingsParentKey);
}

std::string DynamicLogSwitch::LogFilePath()
{
    char szFolder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szFolder)))
        return "CorvaneFX\\Logs\\Warden.log in the user's documents folder";
    return std::string(szFolder) + "\\CorvaneFX\\Logs\\Warden.log";
}
