// The DynamicLog and DynamicTrace switches: read from the registry once at load, off unless a user
// turned them on.
#pragma once

#include <cstdint>

// Both switches in one word: a log scope acts on either, and asks with one test. The library is built
// by GCC alone, which defines reading the word after a write to either switch.
union DynamicSwitches
{
    struct
    {
        bool bLog;
        bool bTrace;
    } each;
    uint16_t wEither;
};
static_assert(sizeof(DynamicSwitches) == sizeof(uint16_t), "one word for both switches");

// Constant-initialised, so both are already false when the ResourceWarden's constructor sets them
// during static initialisation, whatever the order of translation units.
extern DynamicSwitches g_dynamicSwitches;
// Each switch by name; the references fold into the word's address, so a test costs what a bool's does.
inline constexpr bool& g_bDynamicLog = g_dynamicSwitches.each.bLog;
inline constexpr bool& g_bDynamicTrace = g_dynamicSwitches.each.bTrace;

// Sets g_bDynamicLog when a "DynamicLog" value was found, and g_bDynamicTrace when a "DynamicTrace"
// value was: each on only when it starts with a lower-case y.
void ReadDynamicLogSwitch();

// Reads "DynamicLog" under Software\Corvane\Common, current user first, then local machine, into a
// buffer of 260 bytes (cut after 259 characters, always terminated); false when neither has it.
bool ReadRegistryString(char* pszValue);

// The same for another of the library's settings beside the switch; a REG_DWORD comes as its decimal
// text.
bool ReadRegistrySetting(const char* pszName, char* pszValue);
