// The injected fault of the simulated driver.
#include "testing/simgl/SimCall.h"

void SimCall::RaiseAccessViolation()
{
    // The pointer is read at run time, so the compiler cannot turn the write into a trap
    // instruction: the processor itself raises EXCEPTION_ACCESS_VIOLATION.
    volatile int* volatile pTarget = nullptr;
    *pTarget = 0;
}
