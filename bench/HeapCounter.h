// HeapCounter: the calls of operator new made in this executable, counted by its own replacement of
// every plain form of the operator. The library's layers linked into the executable allocate through
// them; Warden.dll, with a C++ runtime of its own, does not.
#pragma once

class HeapCounter
{
public:
    // Allocations since the process started, on every thread.
    static long long Allocations();
};
