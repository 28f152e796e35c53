// Memory figures of this process, read from the address space and from the heaps.
#include "support/CommittedMemory.h"

SIZE_T CommittedPrivateMemory()
{
    SIZE_T nBytes = 0;
    MEMORY_BASIC_INFORMATION region;
    // The walk starts at address zero and goes region by region; VirtualQuery fails past the last
    // address it can describe, which ends the loop.
    for (const BYTE* pAddress = nullptr; VirtualQuery(pAddress, &region, sizeof(region)) == sizeof(region);)
    {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            nBytes += region.RegionSize;
        const BYTE* pNext = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        // A region that ends at the top of the address space makes the sum wrap: 0xFFFF0000 +
        // 0x10000 is 0 in 32 bits. Without this test the walk would start over.
        if (pNext <= pAddress)
            break;
        pAddress = pNext;
    }
    return nBytes;
}

namespace
{
SIZE_T LiveBytesOf(HANDLE hHeap)
{
    SIZE_T nBytes = 0;
    if (!HeapLock(hHeap))
        return 0;
    // The zeroed entry tells HeapWalk to begin with the first block.
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(hHeap, &entry))
    {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            nBytes += entry.cbData + entry.cbOverhead;
    }
    HeapUnlock(hHeap);
    return nBytes;
}
} // namespace

SIZE_T LiveHeapBytes()
{
    HANDLE ahHeaps[256];
    const DWORD nHeaps = GetProcessHeaps(ARRAYSIZE(ahHeaps), ahHeaps);
    SIZE_T nBytes = 0;
    // GetProcessHeaps can return a count above the array's size, so both limits are tested.
    for (DWORD i = 0; i < nHeaps && i < ARRAYSIZE(ahHeaps); ++i)
        nBytes += LiveBytesOf(ahHeaps[i]);
    return nBytes;
}
