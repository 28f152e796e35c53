// The word loops over a zero-terminated source. Out of line, so that no caller's array of known size
// is read through them by a compiler that would take the aligned word past the terminator for an
// overrun.
#include "Common/OpenGLHelpers/cache/TextBytes.h"

size_t TextBytes::Length(const char* pszText)
{
    const char* pch = pszText;
    for (; reinterpret_cast<UINT_PTR>(pch) % 4 != 0; ++pch)
        if (*pch == '\0')
            return static_cast<size_t>(pch - pszText);
    for (;; pch += 4)
    {
        UINT32 nWord;
        std::memcpy(&nWord, pch, 4);
        // Non-zero exactly when one of the word's bytes is zero.
        if ((nWord - 0x01010101u) & ~nWord & 0x80808080u)
            break;
    }
    while (*pch != '\0')
        ++pch;
    return static_cast<size_t>(pch - pszText);
}

bool TextBytes::EqualsText(const char* pKept, size_t nKept, const char* pszText)
{
    size_t i = 0;
    for (; i < nKept && reinterpret_cast<UINT_PTR>(pszText + i) % 8 != 0; ++i)
        if (pszText[i] != pKept[i])
            return false;
    return Equal(pszText + i, pKept + i, nKept - i) && pszText[nKept] == '\0';
}
