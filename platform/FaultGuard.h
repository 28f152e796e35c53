// FaultGuard: catches an access violation (or any other system fault) raised inside a guarded call,
// for the teardown that runs driver code which may fault. GCC has no __try/__except for this target:
// a vectored handler sees the fault first and, for a thread inside RunFaultGuarded, sends execution on
// to a jump back to the guard.
#pragma once

#include <windows.h>

class FaultGuard
{
public:
    FaultGuard();
    ~FaultGuard();
    FaultGuard(const FaultGuard&) = delete;
    FaultGuard& operator=(const FaultGuard&) = delete;

    // From here on a fault on this thread returns to the setjmp on JumpBuffer().
    void Arm();
    void** JumpBuffer() { return m_apJump; }

private:
    void** m_ppPrevious;
    PVOID m_hHandler;
    void* m_apJump[5];
};

// False when work raised a fault. The jump back skips every destructor between here and the fault,
// so work keeps no object that owns anything alive across a driver call.
template <typename Work>
bool RunFaultGuarded(Work work)
{
    FaultGuard guard;
    if (__builtin_setjmp(guard.JumpBuffer()) != 0)
        return false;
    guard.Arm();
    work();
    return true;
}
