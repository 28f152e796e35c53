// The cache's records: their sizes, the ids of shader sources, and the check of the invariants.
#include "Common/OpenGLHelpers/ResourceCache.h"

#include "Common/OpenGLHelpers/GLBuffer.h"
#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "Common/OpenGLHelpers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/GLQueryObject.h"
#include "Common/OpenGLHelpers/GLShader.h"
#include "Common/OpenGLHelpers/GLTexture.h"

#include <cstring>

int ResourceCache::s_nNextSourceId = 100;

namespace
{
// FNV-1a: one pass over the bytes, and sources differ early enough that collisions are rare; a
// collision costs only a comparison more.
UINT64 HashOf(const char* pBytes, size_t nBytes)
{
    UINT64 nHash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < nBytes; ++i)
        nHash = (nHash ^ static_cast<unsigned char>(pBytes[i])) * 0x100000001B3ull;
    return nHash;
}
} // namespace

void ResourceCache::RenderBufferData::UpdateSize()
{
    nSize = pImage ? pImage->GetSizeKB() : 0;
}

void ResourceCache::BufferData::UpdateSize()
{
    nSize = nBytes / 1024;
}

void ResourceCache::TextureData::UpdateSize()
{
    nSize = pTexture ? pTexture->GetSizeKB() : 0;
}

int ResourceCache::GetSourceId(int nLength, const void* pSource)
{
    if (!pSource || nLength < 0)
        return 0;
    const char* pBytes = static_cast<const char*>(pSource);
    const size_t nBytes = nLength != 0 ? static_cast<size_t>(nLength) : std::strlen(pBytes);
    if (nBytes == 0)
        return 0;
    const UINT64 nHash = HashOf(pBytes, nBytes);
    const auto known = m_shaderSources.equal_range(nHash);
    for (auto entry = known.first; entry != known.second; ++entry)
        if (entry->second.bytes.size() == nBytes && std::memcmp(entry->second.bytes.data(), pBytes, nBytes) == 0)
            return entry->second.nId;
    m_shaderSources.emplace(nHash, KnownSource{std::string(pBytes, nBytes), s_nNextSourceId});
    return s_nNextSourceId++;
}

bool ResourceCache::HasRecordsOf(HGLRC hRC)
{
    bool bAny = false;
    ForEachRecordOf(hRC, [&bAny](const GLResourceBasicInfo&) { bAny = true; });
    return bAny;
}

std::string ResourceCache::CheckInvariants()
{
    std::string failure;
    long long nChargedKB = 0;
    const DWORD dwNow = Now();
    ForEachList(RESOURCE_TYPE_ALL, [&](const auto& list) {
        if (failure.empty())
            failure = list.Validate(dwNow);
        list.ForEach([&](const auto& record) {
            // A wrapper that lost its GL name to an error seen while logging has no holder left; it
            // still belongs to its record.
            const GLContextHolder* pHolder = record.Resource()->m_pContext;
            if (failure.empty() && pHolder &&
                (pHolder->GetGLContext().GetRC() != record.hRC || pHolder->GetGLContext().GetDC() != record.hDC))
                failure = "a wrapper was made on another context than its record's";
            nChargedKB += record.nSize;
        });
    });
    if (failure.empty() && nChargedKB != m_nSize)
        failure = "the charged size is not the sum of the records' sizes";
    return failure;
}
