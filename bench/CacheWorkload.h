// CacheWorkload: the requests the cache benchmarks make of a resource manager on one context, through
// its public interface alone, so that the timed run through Warden.dll and the counted run on a manager
// of the executable's own ask for the same things: idle filler objects that no measured request can
// reuse, and the measured objects, taken and given back.
#pragma once

#include "IResourceWarden.h"

class CacheWorkload
{
public:
    // A measured object: a BGRA8 texture of nWidth x nHeight, or a buffer of nBytes when nBytes > 0.
    // It is asked for under pszName, so a reuse is reported (the content kept under a name).
    struct Object
    {
        const char* pszLabel;
        const char* pszName;
        int nWidth;
        int nHeight;
        int nBytes;
    };

    // What one request handed out, and whether it was an idle object handed out again.
    struct Lease
    {
        TextureHandle texture;
        IGLBuffer2* pBuffer;
        bool bReused;
    };

    // The objects both cache benchmarks measure, in this order: 64x64 and 1920x1080 textures, a 1 MB
    // buffer.
    enum MeasuredObject
    {
        SMALL_TEXTURE,
        LARGE_TEXTURE,
        MEGABYTE_BUFFER,
        MEASURED_OBJECTS
    };
    static const Object s_aMeasured[MEASURED_OBJECTS];

    CacheWorkload(IResourceWarden* pWarden, IGLContext* pContext) : m_pWarden(pWarden), m_pContext(pContext) {}

    // Adds idle filler objects, each under a name of its own: 4x4 textures, 64-byte buffers and queries.
    // Together they are charged less than a kilobyte, far below any budget. False when a request failed.
    bool Fill(int nTextures, int nBuffers, int nQueries);
    // nCount filler objects of the three kinds in turn.
    bool FillMixed(int nCount);
    // Whether the oldest and the newest filler object of each kind are still in the cache: none aged
    // out, none was evicted. Taking them again also counts as their use.
    bool IsFillerKept();
    // Deletes every idle object, filler and measured ones alike (the manager's Free).
    void Empty();

    Lease Take(const Object& object);
    void Give(Lease& lease);
    // Takes the object and gives it back; false when the request made a new object.
    bool Hit(const Object& object);

private:
    enum FillerKind
    {
        FILLER_TEXTURE,
        FILLER_BUFFER,
        FILLER_QUERY,
        FILLER_KINDS
    };

    // Asks for filler object nIndex of the kind and gives it back; false when it could not be had.
    // *pbReused (optional) tells whether it was still in the cache.
    bool TakeFiller(FillerKind kind, int nIndex, bool* pbReused);

    IResourceWarden* m_pWarden;
    IGLContext* m_pContext;
    int m_anFiller[FILLER_KINDS] = {};
};
