// HashRecipe: the one hash of the cache's indexes. FNV-1a steps over 32-bit values combine what a key
// holds (its numbers, a name's or a source's bytes four at a time), and one finishing mix spreads a
// hash, or a pointer, over a table's slots, so that values differing only in their high bits (heap
// pointers to blocks of one size, products) land apart too.
#pragma once

#include <windows.h>

#include <cstring>

class HashRecipe
{
public:
    static constexpr UINT32 kStart = 2166136261u;

    static UINT32 Step(UINT32 nHash, UINT32 nValue) { return (nHash ^ nValue) * 16777619u; }

    // Four lanes of steps over 16-byte blocks, so that a block's multiplications do not wait on each
    // other (a shader source is hashed at every request of its program), then the rest word by word.
    static UINT32 OfBytes(const char* pBytes, size_t nBytes)
    {
        UINT32 anLanes[4] = {kStart, Step(kStart, 1), Step(kStart, 2), Step(kStart, 3)};
        size_t i = 0;
        for (; i + 16 <= nBytes; i += 16)
        {
            UINT32 anWords[4];
            std::memcpy(anWords, pBytes + i, 16);
            for (int nLane = 0; nLane < 4; ++nLane)
                anLanes[nLane] = Step(anLanes[nLane], anWords[nLane]);
        }
        UINT32 nHash = kStart;
        for (UINT32 nLane : anLanes)
            nHash = Step(nHash, nLane);
        for (; i + 4 <= nBytes; i += 4)
        {
            UINT32 nWord;
            std::memcpy(&nWord, pBytes + i, 4);
            nHash = Step(nHash, nWord);
        }
        for (; i < nBytes; ++i)
            nHash = Step(nHash, static_cast<unsigned char>(pBytes[i]));
        return nHash;
    }

    static size_t SlotOf(size_t nHash, size_t nMask)
    {
        UINT32 nMixed = static_cast<UINT32>(nHash);
        nMixed ^= nMixed >> 16;
        nMixed *= 0x85EBCA6Bu;
        nMixed ^= nMixed >> 13;
        return nMixed & nMask;
    }

    // Heap blocks are 8-byte aligned: the low bits carry nothing.
    static size_t OfPointer(const void* pPointer) { return reinterpret_cast<UINT_PTR>(pPointer) >> 3; }
};
