// Turning the library's log and trace switches on and putting them back.
#include "DynamicLogSwitch.h"

#include <shlobj.h>

namespace
{
// Switches two registry values to "yes" for as long as the object lives, then restores what was
// there. The constructor notes which keys it has to create and, through TurnOn, saves each old
// value before overwriting it. The destructor works from those notes: values first, then the
// created keys, innermost first. The open handle m_hKey links the two halves, and when it is null
// nothing is put back.
const char kSettingsKey[] = "Software\\Corvane\\Common";
const char kSettingsParentKey[] = "Software\\Corvane";
const char kOn[] = "yes";
// The first read's room for the old value; a longer one is read again at its length.
const DWORD kValueBytes = 1024;

std::string Problem(const std::string& sWhat, LONG nError)
{
    return sWhat + " (error " + std::to_string(nError) + ")";
}

// A failed query counts as not empty, so a key that cannot be examined is kept.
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

// The parent key is looked for before RegCreateKeyExA runs, because that call also creates missing
// parents while its disposition speaks only of the last key in the path.
DynamicLogSwitch::DynamicLogSwitch()
    : m_hKey(nullptr), m_bParentCreated(!KeyExists(kSettingsParentKey)), m_bKeyCreated(false)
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
    for (OldValue& value : m_values)
        TurnOn(value);
}

void DynamicLogSwitch::TurnOn(OldValue& value)
{
    ReadOldValue(value);
    // sizeof(kOn) is 4, the three letters and the terminating null, which REG_SZ data has to
    // include.
    const LONG nSet = RegSetValueExA(m_hKey, value.pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kOn), sizeof(kOn));
    // The first failure is the one kept; the second switch is still tried after it.
    if (nSet != ERROR_SUCCESS && m_sFailure.empty())
        m_sFailure = Problem(std::string("the switch ") + value.pszName + " cannot be set", nSet);
}

void DynamicLogSwitch::ReadOldValue(OldValue& value)
{
    DWORD cbData = kValueBytes;
    value.data.resize(cbData);
    LONG nRead = RegQueryValueExA(m_hKey, value.pszName, nullptr, &value.dwType, value.data.data(), &cbData);
    // On ERROR_MORE_DATA cbData holds the size needed: an old value of 1500 bytes fails against
    // the first 1024, then the buffer grows to 1500 and the second read fits.
    if (nRead == ERROR_MORE_DATA)
    {
        value.data.resize(cbData);
        nRead = RegQueryValueExA(m_hKey, value.pszName, nullptr, &value.dwType, value.data.data(), &cbData);
    }
    // With bHad false, PutBack deletes the value instead of rewriting it.
    value.bHad = nRead == ERROR_SUCCESS;
    value.data.resize(value.bHad ? cbData : 0);
}

DynamicLogSwitch::~DynamicLogSwitch()
{
    if (!m_hKey)
        return;
    for (const OldValue& value : m_values)
        PutBack(value);
    RegCloseKey(m_hKey);
    // The inner key goes first, since the parent is not empty while it exists. A key that has
    // gained other values or subkeys meanwhile stays.
    if (m_bKeyCreated)
        DeleteIfEmpty(kSettingsKey);
    if (m_bParentCreated)
        DeleteIfEmpty(kSettingsParentKey);
}

void DynamicLogSwitch::PutBack(const OldValue& value)
{
    if (value.bHad)
        RegSetValueExA(m_hKey, value.pszName, 0, value.dwType, value.data.data(), static_cast<DWORD>(value.data.size()));
    else
        RegDeleteValueA(m_hKey, value.pszName);
}

std::string DynamicLogSwitch::LogFilePath()
{
    return LogsFolderFile("Warden.log");
}

std::string DynamicLogSwitch::TraceFilePath()
{
    return LogsFolderFile("Warden.trace.json");
}

std::string DynamicLogSwitch::LogsFolderFile(const char* pszFileName)
{
    // If the folder cannot be found, the result is a phrase for a person to read, not a path that
    // can be opened.
    char szFolder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szFolder)))
        return std::string("CorvaneFX\\Logs\\") + pszFileName + " in the user's documents folder";
    return std::string(szFolder) + "\\CorvaneFX\\Logs\\" + pszFileName;
}
