// The process's committed private memory, summed over its address space with VirtualQuery: Wine
// answers GetProcessMemoryInfo's PrivateUsage with 0, while the regions it reports are real.
#pragma once

#include <windows.h>

SIZE_T CommittedPrivateMemory();
