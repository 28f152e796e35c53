// The cache benchmarks' requests.
#include "CacheWorkload.h"

#include "PixelFormatCode.h"

#include <GL/glext.h>

#include <cstdio>
#include <initializer_list>

namespace
{
constexpr int kFillerSide = 4;
constexpr int kFillerBytes = 64;
// Indexed by FillerKind, so the order must stay textures, buffers, queries, as in Fill's anAdded.
const char* const kFillerPrefixes[] = {"filler texture ", "filler buffer ", "filler query "};
} // namespace

// Take asks for a buffer when nBytes is above 0 and for a texture otherwise, so the last field
// decides the kind.
const CacheWorkload::Object CacheWorkload::s_aMeasured[MEASURED_OBJECTS] = {
    {"64x64 texture", "measured", 64, 64, 0},
    {"1920x1080 texture", "measured", 1920, 1080, 0},
    {"1 MB buffer", "measured", 0, 0, 1 << 20},
};

// Numbering goes on from m_anFiller, so a second Fill without Empty adds objects under new names
// instead of hitting the earlier ones. Stops at the first object that can't be made.
bool CacheWorkload::Fill(int nTextures, int nBuffers, int nQueries)
{
    const int anAdded[FILLER_KINDS] = {nTextures, nBuffers, nQueries};
    for (int nKind = 0; nKind < FILLER_KINDS; ++nKind)
        for (int i = 0; i < anAdded[nKind]; ++i)
            if (!TakeFiller(static_cast<FillerKind>(nKind), m_anFiller[nKind]++, nullptr))
                return false;
    return true;
}

bool CacheWorkload::FillMixed(int nCount)
{
    // The rounding hands the remainder to textures first, then buffers, and the parts add up to
    // nCount: 10 gives 4, 3 and 3.
    return Fill((nCount + 2) / 3, (nCount + 1) / 3, nCount / 3);
}

bool CacheWorkload::IsFillerKept()
{
    for (int nKind = 0; nKind < FILLER_KINDS; ++nKind)
    {
        const int nCount = m_anFiller[nKind];
        // Only the first and last of each kind are requested, as samples. The request itself makes
        // a lost object anew, so the answer holds for the first check only.
        for (int nIndex : {0, nCount - 1})
        {
            bool bReused = false;
            if (nCount > 0 && (!TakeFiller(static_cast<FillerKind>(nKind), nIndex, &bReused) || !bReused))
                return false;
        }
    }
    return true;
}

void CacheWorkload::Empty()
{
    m_pWarden->Free();
    // Names start from 0 again, in step with the freed cache.
    for (int& nCount : m_anFiller)
        nCount = 0;
}

bool CacheWorkload::TakeFiller(FillerKind kind, int nIndex, bool* pbReused)
{
    char szName[32];
    std::snprintf(szName, sizeof szName, "%s%d", kFillerPrefixes[kind], nIndex);
    // Starts as true, so a request that leaves the flag alone counts as not reused.
    bool bNeedsData = true;
    bool bTaken = false;
    if (kind == FILLER_QUERY)
    {
        IGLQueryObject* pQuery = m_pWarden->CreateQueryObject(m_pContext, szName, &bNeedsData);
        bTaken = pQuery && m_pWarden->ReleaseQueryObject(pQuery);
    }
    else
    {
        const Object filler = {"filler", szName, kFillerSide, kFillerSide, kind == FILLER_BUFFER ? kFillerBytes : 0};
        Lease lease = Take(filler);
        bNeedsData = !lease.bReused;
        // Must be read before Give, which clears pBuffer.
        bTaken = lease.texture.pTexture || lease.pBuffer;
        Give(lease);
    }
    if (pbReused)
        *pbReused = !bNeedsData;
    return bTaken;
}

CacheWorkload::Lease CacheWorkload::Take(const Object& object)
{
    Lease lease = {TextureHandle(), nullptr, false};
    bool bNeedsData = true;
    if (object.nBytes > 0)
        lease.pBuffer = m_pWarden->CreateBuffer(m_pContext, object.pszName, object.nBytes, GL_STATIC_DRAW, 0,
                                                &bNeedsData);
    else
        m_pWarden->CreateTexture(&lease.texture, m_pContext, object.pszName, object.nWidth, object.nHeight, PF_BGRA8,
                                 nullptr, 0, 0, &bNeedsData);
    // Under a name, only a reused object keeps content the caller need not fill.
    lease.bReused = !bNeedsData;
    return lease;
}

void CacheWorkload::Give(Lease& lease)
{
    if (lease.pBuffer)
        m_pWarden->ReleaseBuffer(lease.pBuffer);
    else if (lease.texture.pTexture)
        m_pWarden->ReleaseTexture(&lease.texture);
    // Giving the same lease back twice must not release the buffer twice.
    lease.pBuffer = nullptr;
}

bool CacheWorkload::Hit(const Object& object)
{
    Lease lease = Take(object);
    Give(lease);
    return lease.bReused;
}
