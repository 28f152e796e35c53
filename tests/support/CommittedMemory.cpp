// Summing the committed private regions of this process.
#include "support/CommittedMemory.h"

SIZE_T CommittedPrivateMemory()
{
    SIZE_T nBytes = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const BYTE* pAddress = nullptr; VirtualQuery(pAddress, &region, sizeof(region)) == sizeof(region);)
    {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            nBytes += region.RegionSize;
        const BYTE* pNext = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        if (pNext <= pAddress)
            break;
        pAddress = pNext;
    }
    return nBytes;
}
