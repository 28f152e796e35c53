// --log: the library's diagnostic log and its timeline on for one run. Warden.dll reads their switches,
// the registry values "DynamicLog" and "DynamicTrace" under HKEY_CURRENT_USER\Software\Corvane\Common,
// once as it is loaded, so the values are set just before the load and put back as they were right
// after it, whatever the run does later: other programs see the switches on only while the host loads
// the DLL.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class DynamicLogSwitch
{
public:
    // Turns both switches on, noting what the values (and their key) were.
    DynamicLogSwitch();
    // Puts back each value as it was: its old data and type, or no value (and none of the keys made
    // for them) at all.
    ~DynamicLogSwitch();
    DynamicLogSwitch(const DynamicLogSwitch&) = delete;
    DynamicLogSwitch& operator=(const DynamicLogSwitch&) = delete;

    // Empty when both switches are on; otherwise why they could not be turned on.
    const std::string& Failure() const { return m_sFailure; }

    // Where the library writes its log, Warden.log in CorvaneFX\Logs under the user's documents, and,
    // beside it, its timeline, Warden.trace.json, as it unloads.
    static std::string LogFilePath();
    static std::string TraceFilePath();

private:
    struct OldValue
    {
        explicit OldValue(const char* pszValueName) : pszName(pszValueName) {}

        const char* pszName;
        bool bHad = false;
        DWORD dwType = REG_NONE;
        std::vector<BYTE> data;
    };

    void TurnOn(OldValue& value);
    void ReadOldValue(OldValue& value);
    void PutBack(const OldValue& value);
    static std::string LogsFolderFile(const char* pszFileName);

    HKEY m_hKey;
    bool m_bParentCreated;
    bool m_bKeyCreated;
    OldValue m_values[2] = {OldValue("DynamicLog"), OldValue("DynamicTrace")};
    std::string m_sFailure;
};
