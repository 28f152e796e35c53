// The DynamicLog switch in the registry, set under HKEY_CURRENT_USER for as long as the object lives;
// Warden.dll reads it when it is loaded, so it reaches a library loaded (or a process started) while
// it is set. Tests that use it hold the registry lock.
#pragma once

#include <windows.h>

class ScopedDynamicLogValue
{
public:
    explicit ScopedDynamicLogValue(const char* pszData);
    ~ScopedDynamicLogValue();
    ScopedDynamicLogValue(const ScopedDynamicLogValue&) = delete;
    ScopedDynamicLogValue& operator=(const ScopedDynamicLogValue&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    HKEY m_hKey = nullptr;
    bool m_bSet = false;
};
