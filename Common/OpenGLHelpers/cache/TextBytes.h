// TextBytes: a shader source's length and its comparison with the copy kept, word by word. A program's
// request measures and compares its sources, and the runtime's own loops go byte by byte: for an
// effect's 800 bytes of sources they cost more than the rest of the hit.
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
        for (; i + 4 <= nBytes; i += 4)
        {
            UINT32 nFirst, nSecond;
            std::memcpy(&nFirst, pFirst + i, 4);
            std::memcpy(&nSecond, pSecond + i, 4);
            if (nFirst != nSecond)
                return false;
        }
        for (; i < nBytes; ++i)
            if (pFirst[i] != pSecond[i])
                return false;
        return true;
    }
};
