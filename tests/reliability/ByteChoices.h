// Choices read from a fuzzer's input, in order, each taking as few bytes as its range needs, so that a
// mutated byte changes one decision. Once the bytes are used up every choice is 0.
#pragma once

#include "ChoiceSource.h"

#include <cstddef>
#include <cstdint>

class ByteChoices : public ChoiceSource
{
public:
    ByteChoices(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    int Below(int n) override;

    // Whether a choice has asked for a byte past the end.
    bool RanDry() const { return m_bDry; }
    // How many of the bytes the choices have read.
    size_t Used() const { return m_nNext; }

private:
    uint8_t NextByte();

    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nNext = 0;
    bool m_bDry = false;
};
