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
    int& nId = m_shaderSourceIds[std::string(pBytes, nBytes)];
    if (nId == 0)
        nId = s_nNextSourceId++;
    return nId;
}

bool ResourceCache::HasHandedOut(HGLRC hRC)
{
    bool bHandedOut = false;
    ForEachRecordOf(hRC, [&](const GLResourceBasicInfo& record) { bHandedOut = bHandedOut || record.nRef != 0; });
    return bHandedOut;
}

std::string ResourceCache::CheckInvariants()
{
    std::string failure;
    long long nChargedKB = 0;
    ForEachList(0xFF, [&](const auto& list) {
        if (failure.empty())
            failure = list.Validate();
        for (int i = 0; failure.empty() && i < list.Count(); ++i)
        {
            const auto& record = list.At(i);
            // A wrapper that lost its GL name to an error seen while logging has no holder left; it
            // still belongs to its record.
            const GLContextHolder* pHolder = record.Resource()->m_pContext;
            if (pHolder && (pHolder->GetGLContext().GetRC() != record.hRC ||
                            pHolder->GetGLContext().GetDC() != record.hDC))
                failure = "a wrapper was made on another context than its record's";
            nChargedKB += record.nSize;
        }
    });
    if (failure.empty() && nChargedKB != m_nSize)
        failure = "the charged size is not the sum of the records' sizes";
    return failure;
}
