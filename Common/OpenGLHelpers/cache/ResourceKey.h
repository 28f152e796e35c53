// ResourceKey: what a request must match to reuse an idle object: the making context, up to four
// numbers of the kind's description and, for the kinds reused by content, the content name ("" for
// the others). A request states its description as a View, which points at the caller's name rather
// than copying it; a record's key keeps its own copy and the hash of both is the same.
#pragma once

#include "Common/OpenGLHelpers/cache/HashRecipe.h"

#include <windows.h>

#include <cstring>

struct ResourceKey
{
    static constexpr size_t kMaxNameLength = 32;

    struct View
    {
        // The name is hashed a word at a time, as a request's description is hashed on every request and
        // must cost a few nanoseconds; a collision only costs a comparison more.
        View(HGLRC hContext, int nFirst, int nSecond, int nThird, int nFourth, const char* pszRequestName)
            : hRC(hContext), anValues{nFirst, nSecond, nThird, nFourth}, pszName(pszRequestName ? pszRequestName : ""),
              nNameLength(0), nNameHash(0)
        {
            while (nNameLength < kMaxNameLength && pszName[nNameLength] != '\0')
                ++nNameLength;
            nNameHash = HashRecipe::OfBytes(pszName, nNameLength);
        }

        // A longer name would be cut here, and two names cut alike would share one content.
        bool IsNameWhole() const { return pszName[nNameLength] == '\0'; }

        size_t Hash() const
        {
            UINT32 nHash = HashRecipe::Step(HashRecipe::kStart, static_cast<UINT32>(reinterpret_cast<UINT_PTR>(hRC)));
            for (int nValue : anValues)
                nHash = HashRecipe::Step(nHash, static_cast<UINT32>(nValue));
            return HashRecipe::Step(nHash, nNameHash);
        }

        HGLRC hRC;
        int anValues[4];
        const char* pszName;
        size_t nNameLength; // at most kMaxNameLength: a longer name counts as cut there
        UINT32 nNameHash;
    };

    explicit ResourceKey(const View& view)
        : hRC(view.hRC), anValues{view.anValues[0], view.anValues[1], view.anValues[2], view.anValues[3]}, szName(),
          nNameLength(view.nNameLength), nHash(view.Hash())
    {
        CopyName(szName, view);
    }

    // The view's name as it was measured, always terminated.
    static void CopyName(char (&szTarget)[kMaxNameLength + 1], const View& view)
    {
        std::memcpy(szTarget, view.pszName, view.nNameLength);
        szTarget[view.nNameLength] = '\0';
    }

    // The hash is compared first; the name's bytes only for a key of the same hash and numbers, in a
    // loop of its own, as names are short and a call into the runtime would cost more.
    bool Matches(const View& view, size_t nViewHash) const
    {
        if (nHash != nViewHash || hRC != view.hRC || nNameLength != view.nNameLength)
            return false;
        for (int i = 0; i < 4; ++i)
            if (anValues[i] != view.anValues[i])
                return false;
        for (size_t i = 0; i < nNameLength; ++i)
            if (szName[i] != view.pszName[i])
                return false;
        return true;
    }

    HGLRC hRC;
    int anValues[4];
    char szName[kMaxNameLength + 1];
    size_t nNameLength;
    size_t nHash;
};
