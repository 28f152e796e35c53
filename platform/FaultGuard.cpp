// The vectored handler behind FaultGuard. Leaving the handler normally (rather than jumping out of
// it) lets the system finish its dispatch, so the handler can be removed again before the library
// might be unloaded.
#include "platform/FaultGuard.h"

namespace
{
thread_local void** t_ppFaultJump = nullptr;

[[noreturn]] __attribute__((force_align_arg_pointer)) void ResumeAtFaultGuard()
{
    __builtin_longjmp(t_ppFaultJump, 1);
}

// Only system error codes: the driver's own informational exceptions (debug output, thread names)
// and language exceptions (customer codes) are handled inside the driver and must reach it.
bool IsFault(DWORD dwCode)
{
    return (dwCode & 0xE0000000) == 0xC0000000;
}

LONG CALLBACK SendFaultToGuard(EXCEPTION_POINTERS* pException)
{
    if (!t_ppFaultJump || !IsFault(pException->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    pException->ContextRecord->Eip = reinterpret_cast<DWORD>(&ResumeAtFaultGuard);
    return EXCEPTION_CONTINUE_EXECUTION;
}
} // namespace

FaultGuard::FaultGuard() : m_ppPrevious(t_ppFaultJump), m_hHandler(AddVectoredExceptionHandler(1, SendFaultToGuard))
{
}

FaultGuard::~FaultGuard()
{
    t_ppFaultJump = m_ppPrevious;
    if (m_hHandler)
        RemoveVectoredExceptionHandler(m_hHandler);
}

void FaultGuard::Arm()
{
    t_ppFaultJump = m_apJump;
}
