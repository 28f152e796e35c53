// A value of the library's settings key under HKEY_CURRENT_USER, set for as long as the object lives.
// The library reads its settings when it is loaded (a manager object when it is made), so a value
// reaches a library loaded, or a process started, while it is set. Tests that use it hold the registry
// lock.
#pragma once

#include <windows.h>

#include <string>

class ScopedRegistryValue
{
public:
    ScopedRegistryValue(const char* pszName, const char* pszData);
    ~ScopedRegistryValue();
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    std::string m_name;
    HKEY m_hKey = nullptr;
    bool m_bSet = false;
};
