// One context's part of the resource cache.
#include "Common/OpenGLHelpers/cache/ContextCache.h"

#include "Common/OpenGLHelpers/cache/TextBytes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Answers which id a shader source has on one context, in two steps: first by the address and
// length it was last asked from, then by hash and bytes. A hit by hash fills the place slot that
// the first step reads next time. RememberSource supplies the sources that both can find, and
// retiring the part forgets them all.
ContextCache::ContextCache(HGLRC hRC)
    : m_hRC(hRC), m_lock(kLockSpinCount, LockRank::ContextPart, "a context's part of the cache")
{
}

void ContextCache::Retire()
{
    m_hRC = nullptr;
    std::fill(std::begin(m_anReused), std::end(m_anReused), 0);
    m_sources.clear();
    // The places point into the map just cleared, so they must go with it.
    std::fill(std::begin(m_aSourcePlaces), std::end(m_aSourcePlaces), SourcePlace());
}

bool ContextCache::HasRecords()
{
    bool bAny = false;
    ForEachList(CacheRecords::RESOURCE_TYPE_ALL, [&bAny](const auto& list) { bAny = bAny || list.Count() != 0; });
    return bAny;
}

const ContextCache::KnownSource* ContextCache::FindSource(size_t nHash, const char* pBytes, size_t nBytes) const
{
    const auto known = m_sources.equal_range(nHash);
    for (auto entry = known.first; entry != known.second; ++entry)
    {
        const std::string& bytes = *entry->second.pBytes;
        if (bytes.size() == nBytes && TextBytes::Equal(bytes.data(), pBytes, nBytes))
            return &entry->second;
    }
    return nullptr;
}

int ContextCache::FindSourceIdByHash(const void* pSource, int nLength, size_t nHash, size_t nBytes)
{
    const KnownSource* pKnown = FindSource(nHash, static_cast<const char*>(pSource), nBytes);
    if (!pKnown)
        return 0;
    // Places sharing one of the 16 slots overwrite each other, which costs only a new hash.
    m_aSourcePlaces[SlotOfPlace(pSource)] = {pSource, nLength, pKnown};
    return pKnown->nId;
}

void ContextCache::RememberSource(size_t nHash, const std::string& bytes, int nId)
{
    if (!FindSource(nHash, bytes.data(), bytes.size()))
        m_sources.emplace(nHash, KnownSource{&bytes, nId});
}

int ContextCache::FindSourceIdByPlace(const void* pSource, int nLength) const
{
    const SourcePlace& place = m_aSourcePlaces[SlotOfPlace(pSource)];
    // An unused slot holds null and 0, so a null source would match it and reach a null pKnown.
    if (place.pSource != pSource || place.nLength != nLength || !pSource)
        return 0;
    const std::string& bytes = *place.pKnown->pBytes;
    const char* pBytes = static_cast<const char*>(pSource);
    // A kept source of 120 bytes asked with length 100 fails on size, before its bytes are
    // compared.
    const bool bSame = nLength != 0 ? bytes.size() == static_cast<size_t>(nLength) &&
                                          TextBytes::Equal(bytes.data(), pBytes, bytes.size())
                                    : TextBytes::EqualsText(bytes.data(), bytes.size(), pBytes);
    return bSame ? place.pKnown->nId : 0;
}
