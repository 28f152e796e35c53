// Choices read from a fuzzer's input.
#include "ByteChoices.h"

int ByteChoices::Below(int n)
{
    // A choice of one value reads nothing, so that a run of them cannot use the input up.
    uint64_t nValue = 0;
    for (uint64_t nRange = 1; nRange < static_cast<uint64_t>(n); nRange <<= 8)
        nValue = nValue << 8 | NextByte();
    return n > 1 ? static_cast<int>(nValue % static_cast<uint64_t>(n)) : 0;
}

uint8_t ByteChoices::NextByte()
{
    if (m_nNext == m_nSize)
    {
        m_bDry = true;
        return 0;
    }
    return m_pData[m_nNext++];
}
