// One context's part of the resource cache.
#include "Common/OpenGLHelpers/ContextCache.h"

#include <cstring>

// Holds one context's record lists and maps shader source bytes to ids, so that a source seen
// before is recognised by content.
ContextCache::ContextCache(HGLRC hRC) : m_hRC(hRC), m_lock(kLockSpinCount) {}

bool ContextCache::HasRecords()
{
    bool bAny = false;
    ForEachList(CacheRecords::RESOURCE_TYPE_ALL, [&bAny](const auto& list) { bAny = bAny || list.Count() != 0; });
    return bAny;
}

int ContextCache::FindSourceId(UINT64 nHash, const char* pBytes, size_t nBytes) const
{
    const auto known = m_sources.equal_range(nHash);
    for (auto entry = known.first; entry != known.second; ++entry)
    {
        // Different sources can share a hash, so only equal length and bytes count as a match.
        const std::string& bytes = *entry->second.pBytes;
        if (bytes.size() == nBytes && std::memcmp(bytes.data(), pBytes, nBytes) == 0)
            return entry->second.nId;
    }
    return 0;
}

void ContextCache::RememberSource(UINT64 nHash, const std::string& bytes, int nId)
{
    // The multimap would accept duplicates; this check keeps the first id given to a source.
    if (FindSourceId(nHash, bytes.data(), bytes.size()) == 0)
        m_sources.emplace(nHash, KnownSource{&bytes, nId});
}
