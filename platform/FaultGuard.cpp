// The vectored handler behind FaultGuard. Leaving the handler normally (rather than jumping out of
// it) lets the system finish its dispatch, so the handler can be removed again before the library
// might be unloaded.
#include "platform/FaultGuard.h"

namespace
{
// The jump buffer of the guard armed on each thread. A Win32 TLS index, not thread_local: GCC's
// thread_local on this target is emutls over winpthreads keys, whose first use makes per-thread and
// per-key kernel objects that a statically linked runtime never closes when the DLL is unloaded.
// Constructed before, and destroyed after, every static object that may run a guarded call.
class JumpSlot
{
public:
    JumpSlot() : m_dwIndex(TlsAlloc()) {}
    ~JumpSlot()
    {
        if (m_dwIndex != TLS_OUT_OF_INDEXES)
            TlsFree(m_dwIndex);
    }
    JumpSlot(const JumpSlot&) = delete;
    JumpSlot& operator=(const JumpSlot&) = delete;

    // TlsGetValue clears the last error, which the handler runs in the middle of a driver call for.
    void** Get() const
    {
        if (m_dwIndex == TLS_OUT_OF_INDEXES)
            return nullptr;
        const DWORD dwLastError = GetLastError();
        void** ppJump = static_cast<void**>(TlsGetValue(m_dwIndex));
        SetLastError(dwLastError);
        return ppJump;
    }
    void Set(void** ppJump) const
    {
        if (m_dwIndex != TLS_OUT_OF_INDEXES)
            TlsSetValue(m_dwIndex, ppJump);
    }

private:
    DWORD m_dwIndex;
};

JumpSlot s_faultJump __attribute__((init_priority(101)));

[[noreturn]] __attribute__((force_align_arg_pointer)) void ResumeAtFaultGuard()
{
    __builtin_longjmp(s_faultJump.Get(), 1);
}

// Only system error codes: the driver's own informational exceptions (debug output, thread names)
// and language exceptions (customer codes) are handled inside the driver and must reach it.
bool IsFault(DWORD dwCode)
{
    return (dwCode & 0xE0000000) == 0xC0000000;
}

LONG CALLBACK SendFaultToGuard(EXCEPTION_POINTERS* pException)
{
    if (!s_faultJump.Get() || !IsFault(pException->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    pException->ContextRecord->Eip = reinterpret_cast<DWORD>(&ResumeAtFaultGuard);
    return EXCEPTION_CONTINUE_EXECUTION;
}
} // namespace

FaultGuard::FaultGuard() : m_ppPrevious(s_faultJump.Get()), m_hHandler(AddVectoredExceptionHandler(1, SendFaultToGuard))
{
}

FaultGuard::~FaultGuard()
{
    s_faultJump.Set(m_ppPrevious);
    if (m_hHandler)
        RemoveVectoredExceptionHandler(m_hHandler);
}

void FaultGuard::Arm()
{
    s_faultJump.Set(m_apJump);
}
