// The loader lock is the critical section the process environment block names; a DllMain, and anything
// it calls, runs while the loading or unloading thread holds it. No API tells whether it is held, so its
// owner is read from the block, as a debugger does (checked under Wine: the owner is the thread inside
// DllMain, and 0 otherwise).
#include "platform/LoaderLock.h"

#include <windows.h>
#include <winternl.h>

namespace
{
// Where the 32-bit process environment block keeps its pointer to the loader lock.
const size_t kLoaderLockOffset = 0xA0;
} // namespace

bool IsLoaderLockHeldByThisThread()
{
    const BYTE* pPeb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const CRITICAL_SECTION* pLoaderLock = *reinterpret_cast<CRITICAL_SECTION* const*>(pPeb + kLoaderLockOffset);
    // Only the owner writes its own id there, so the unlocked read cannot mistake another thread for this one.
    return pLoaderLock &&
           reinterpret_cast<DWORD_PTR>(pLoaderLock->OwningThread) == static_cast<DWORD_PTR>(GetCurrentThreadId());
}
