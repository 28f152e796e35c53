// The DynamicLog switch in the registry, set under HKEY_CURRENT_USER for as long as the object lives;
// Warden.dll reads it when it is loaded, so it reaches a library loaded (or a process started) while
// it is set. Tests that use it hold the registry lock.
#pragma once

#include "support/ScopedRegistryValue.h"

class ScopedDynamicLogValue : public ScopedRegistryValue
{
public:
    explicit ScopedDynamicLogValue(const char* pszData) : ScopedRegistryValue("DynamicLog", pszData) {}
};
