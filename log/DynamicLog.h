// The DynamicLog switch: read from the registry once at load, off unless a user turned it on.
#pragma once

// Constant-initialised, so it is already false when the ResourceWarden's constructor sets it during
// static initialisation, whatever the order of translation units.
extern bool g_bDynamicLog;

// Sets g_bDynamicLog when a "DynamicLog" value was found: on only when it starts with a lower-case y.
void ReadDynamicLogSwitch();

// Reads "DynamicLog" under Software\Corvane\Common, current user first, then local machine, into a
// buffer of 260 bytes (cut after 259 characters, always terminated); false when neither has it.
bool ReadRegistryString(char* pszValue);

// The same for another of the library's settings beside the switch; a REG_DWORD comes as its decimal
// text.
bool ReadRegistrySetting(const char* pszName, char* pszValue);
