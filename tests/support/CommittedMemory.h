// Memory figures of this process. Committed private memory is summed over the address space with
// VirtualQuery: Wine answers GetProcessMemoryInfo's PrivateUsage with 0, while the regions it reports
// are real. Live heap bytes are what every heap of the process has handed out and not had back, so
// that memory a heap keeps for reuse (the committed figure counts it) can be told from memory still
// in use (a leak counts in both).
#pragma once

#include <windows.h>

SIZE_T CommittedPrivateMemory();

// Every block in use in every heap of the process, with its overhead. Each heap is locked while it is
// walked, so the figure of one heap is consistent; the caller keeps other threads from allocating if
// the figures of all heaps must be consistent with each other.
SIZE_T LiveHeapBytes();
