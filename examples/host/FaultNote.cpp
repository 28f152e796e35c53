// Noting the fault an effect raised.
#include "FaultNote.h"

#include <cstdio>

namespace
{
// Records the code, address and first two parameters of a system exception raised on the watching
// thread, and turns them into text later. Watch points the thread's t_pWatching at the object and
// registers Note as a vectored handler. Note runs while the exception is being dispatched, so it
// copies plain values only; the string and module work waits for Describe. The destructor undoes
// both steps of Watch and has to run on the same thread, since it can clear only its own thread's
// pointer.
thread_local FaultNote* t_pWatching = nullptr;

// The system's error codes, as the fault guard takes them.
bool IsFault(DWORD dwCode)
{
    // The top three bits decide: error severity with the customer bit clear. 0xC0000005 masks to
    // 0xC0000000 and counts; a Visual C++ throw, 0xE06D7363, masks to 0xE0000000 and does not.
    return (dwCode & 0xE0000000) == 0xC0000000;
}

const struct
{
    DWORD dwCode;
    const char* pszName;
} kFaults[] = {
    {EXCEPTION_ACCESS_VIOLATION, "an access violation"},
    {EXCEPTION_STACK_OVERFLOW, "a stack overflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "an integer division by zero"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "an illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "a privileged instruction"},
    {EXCEPTION_IN_PAGE_ERROR, "a page that could not be read in"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "an array bounds check"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "a misaligned access"},
    {0xC0000409, "a fast fail (abort)"},
};

std::string Hex(ULONG_PTR nValue)
{
    char szText[16];
    std::snprintf(szText, sizeof(szText), "0x%08lX", static_cast<unsigned long>(nValue));
    return szText;
}

// "Troublemaker.dll+0x1234", or "" when no module holds the address.
std::string ModuleOffset(const void* pAddress)
{
    HMODULE hModule = nullptr;
    char szPath[MAX_PATH] = {};
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(pAddress), &hModule) ||
        !GetModuleFileNameA(hModule, szPath, MAX_PATH))
        return "";
    const std::string sPath = szPath;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken.
    const std::string sName = sPath.substr(sPath.find_last_of("\\/") + 1);
    // A module handle is its load address, so the difference is an offset that holds wherever the
    // DLL was loaded.
    return sName + "+" + Hex(reinterpret_cast<ULONG_PTR>(pAddress) - reinterpret_cast<ULONG_PTR>(hModule));
}
} // namespace

FaultNote::FaultNote() : m_hHandler(nullptr), m_bNoted(false), m_dwCode(0), m_pAddress(nullptr), m_anInformation()
{
}

FaultNote::~FaultNote()
{
    if (t_pWatching == this)
        t_pWatching = nullptr;
    if (m_hHandler)
        RemoveVectoredExceptionHandler(m_hHandler);
}

void FaultNote::Watch()
{
    t_pWatching = this;
    m_hHandler = AddVectoredExceptionHandler(1, &FaultNote::Note);
}

LONG CALLBACK FaultNote::Note(EXCEPTION_POINTERS* pException)
{
    FaultNote* pNote = t_pWatching;
    const EXCEPTION_RECORD& record = *pException->ExceptionRecord;
    if (pNote && IsFault(record.ExceptionCode))
    {
        pNote->m_bNoted = true;
        pNote->m_dwCode = record.ExceptionCode;
        pNote->m_pAddress = record.ExceptionAddress;
        // Parameters the exception did not supply become 0, so nothing stays from an earlier
        // fault.
        for (DWORD i = 0; i < 2; ++i)
            pNote->m_anInformation[i] = i < record.NumberParameters ? record.ExceptionInformation[i] : 0;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string FaultNote::Describe() const
{
    if (!m_bNoted)
        return "no fault was noted";
    std::string sName = "a system exception";
    for (const auto& fault : kFaults)
        if (fault.dwCode == m_dwCode)
            sName = fault.pszName;
    if (m_dwCode == EXCEPTION_ACCESS_VIOLATION)
        sName += std::string(m_anInformation[0] == 0 ? " reading " : m_anInformation[0] == 1 ? " writing " : " executing ") +
                 Hex(m_anInformation[1]);
    const std::string sModule = ModuleOffset(m_pAddress);
    return sName + " (exception " + Hex(m_dwCode) + " at " + Hex(reinterpret_cast<ULONG_PTR>(m_pAddress)) +
           (sModule.empty() ? "" : ", " + sModule) + ")";
}
