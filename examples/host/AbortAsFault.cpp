// abort() turned into a fault. The fault raised is the one the system's own runtimes raise for a fast
// fail, a system error code, which the fault guard takes.
#include "AbortAsFault.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>

namespace
{
const DWORD kAbortFault = 0xC0000409; // STATUS_STACK_BUFFER_OVERRUN, the fast-fail code

thread_local bool t_bGuarded = false;
thread_local bool t_bAborted = false;

void __cdecl RaiseFaultOnAbort(int)
{
    // The runtime puts the default back before it calls a handler.
    std::signal(SIGABRT, &RaiseFaultOnAbort);
    if (!t_bGuarded)
    {
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    t_bAborted = true;
    RaiseException(kAbortFault, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}
} // namespace

AbortAsFault::AbortAsFault()
{
    t_bGuarded = true;
    t_bAborted = false;
    std::signal(SIGABRT, &RaiseFaultOnAbort);
}

AbortAsFault::~AbortAsFault()
{
    t_bGuarded = false;
}

bool AbortAsFault::Aborted() const
{
    return t_bAborted;
}
