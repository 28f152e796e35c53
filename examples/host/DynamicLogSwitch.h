// --log: the library's diagnostic log on for one run. Warden.dll reads its switch, the registry
// value "DynamicLog" under HKEY_CURRENT_USER\Software\Corvane\Common, once as it is loaded, so the
// value is set just before the load and put back as it was right after it, whatever the run does
// later: other programs see the switch on only while the host loads the DLL.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class DynamicLogSwitch
{
public:
    // Turns the switch on, noting what the value (and its key) were.
    DynamicLogSwitch();
    // Puts back the value as it was: its old data and type, or no value (and none of the keys made for
    // it) at all.
    ~DynamicLogSwitch();
    DynamicLogSwitch(const DynamicLogSwitch&) = delete;
    DynamicLogSwitch& operator=(const DynamicLogSwitch&) = delete;

    // Empty when the switch is on; otherwise why it could not be turned on.
    const std::string& Failure() const { return m_sFailure; }

    // Where the library writes its log: Warden.log in CorvaneFX\Logs under the user's documents.
    static std::string LogFilePath();

private:
    void ReadOldValue();

    HKEY m_hKey;
    bool m_bParentCreated;
    bool m_bKeyCreated;
    bool m_bHadValue;
    DWORD m_dwType;
    std::vector<BYTE> m_oldData;
    std::string m_sFailure;
};
