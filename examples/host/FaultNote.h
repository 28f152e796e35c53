// What the fault guard does not keep: the code and address of the system fault that ended a guarded
// call, for the message that names the effect it happened in.
#pragma once

#include <windows.h>

#include <string>

class FaultNote
{
public:
    FaultNote();
    // Stops watching; from outside the guarded call, since the guard's jump skips destructors.
    ~FaultNote();
    FaultNote(const FaultNote&) = delete;
    FaultNote& operator=(const FaultNote&) = delete;

    // From inside the guarded call: the fault guard's vectored handler is in place by then, and this
    // one, added after it as first, sees the fault before the guard takes it. Only faults raised on
    // the calling thread are noted, the last one counting.
    void Watch();

    // "an access violation writing 0x00000000 (exception 0xC0000005 at 0x6A2C1234,
    // Troublemaker.dll+0x1234)"; "no fault was noted" before one.
    std::string Describe() const;

private:
    static LONG CALLBACK Note(EXCEPTION_POINTERS* pException);

    PVOID m_hHandler;
    bool m_bNoted;
    DWORD m_dwCode;
    const void* m_pAddress;
    ULONG_PTR m_anInformation[2]; // for an access violation: read, write or execute, and the address
};
