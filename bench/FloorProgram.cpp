// The floor program of the cache benchmark.
#include "FloorProgram.h"

#include "platform/CriticalSectionGuard.h"

#include <cstdio>

namespace
{
// FNV-1a: a request names its object by a string, which a hash index must read once per request.
UINT HashName(const char* pszName)
{
    UINT uHash = 2166136261u;
    for (const char* pch = pszName; *pch; ++pch)
        uHash = (uHash ^ static_cast<unsigned char>(*pch)) * 16777619u;
    return uHash;
}
} // namespace

bool FloorProgram::Description::operator==(const Description& other) const
{
    return nWidth == other.nWidth && nHeight == other.nHeight && nBytes == other.nBytes &&
           uNameHash == other.uNameHash;
}

size_t FloorProgram::DescriptionHash::operator()(const Description& description) const
{
    size_t nHash = description.uNameHash;
    for (int nField : {description.nWidth, description.nHeight, description.nBytes})
        nHash = nHash * 31 + static_cast<size_t>(nField);
    return nHash;
}

FloorProgram::FloorProgram(int nOthers) : m_hContext(wglGetCurrentContext())
{
    m_idle.reserve(static_cast<size_t>(nOthers) + CacheWorkload::MEASURED_OBJECTS);
    for (int i = 0; i < nOthers; ++i)
    {
        char szName[32];
        std::snprintf(szName, sizeof szName, "filler %d", i);
        m_idle[Describe({"filler", szName, 4, 4, 0})].bIdle = true;
    }
}

bool FloorProgram::Hit(const CacheWorkload::Object& object)
{
    if (wglGetCurrentContext() != m_hContext)
        return false;
    bool bReused = false;
    Entry& entry = Take(Describe(object), bReused);
    Give(entry);
    return bReused;
}

FloorProgram::Description FloorProgram::Describe(const CacheWorkload::Object& object)
{
    return {object.nWidth, object.nHeight, object.nBytes, HashName(object.pszName)};
}

// try_emplace makes a node only for a description not there yet, so a hit allocates nothing.
FloorProgram::Entry& FloorProgram::Take(const Description& description, bool& bReused)
{
    const CriticalSectionGuard guard(m_lock);
    Entry& entry = m_idle.try_emplace(description).first->second;
    bReused = entry.bIdle;
    entry.bIdle = false;
    return entry;
}

void FloorProgram::Give(Entry& entry)
{
    const CriticalSectionGuard guard(m_lock);
    entry.bIdle = true;
}
