// TextBytes: a shader source's length and its comparison with the copy kept, eight bytes at a time. A
// program's request measures or compares its sources, and the runtime's own loops go byte by byte:
// for an effect's 800 bytes of sources they cost more than the rest of the hit.
#pragma once

#include <windows.h>

#include <cstring>

class TextBytes
{
public:
    // The bytes of a request's source: an explicit length takes them as they are; 0 bytes is none.
    static size_t Of(int nLength, const void* pSource)
    {
        if (!pSource || nLength < 0)
            return 0;
        return nLength != 0 ? static_cast<size_t>(nLength) : Length(static_cast<const char*>(pSource));
    }

    // Reads whole aligned words, which never reach past the page that holds the terminator.
    static size_t Length(const char* pszText);

    static bool Equal(const char* pFirst, const char* pSecond, size_t nBytes)
    {
        size_t i = 0;
        for (; i + 8 <= nBytes; i += 8)
            if (Differ(pFirst + i, pSecond + i))
                return false;
        for (; i < nBytes; ++i)
            if (pFirst[i] != pSecond[i])
                return false;
        return true;
    }

    // Whether a zero-terminated text is the kept bytes, which hold no zero, exactly. Reads the text
    // only up to the word that holds its terminator, in aligned words: every byte before a word
    // matched a kept byte, so none of them ended the text.
    static bool EqualsText(const char* pKept, size_t nKept, const char* pszText);

private:
    static bool Differ(const char* pFirst, const char* pSecond)
    {
        UINT32 anFirst[2], anSecond[2];
        std::memcpy(anFirst, pFirst, 8);
        std::memcpy(anSecond, pSecond, 8);
        return ((anFirst[0] ^ anSecond[0]) | (anFirst[1] ^ anSecond[1])) != 0;
    }
};
