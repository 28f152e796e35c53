// ResourceCache: the records of every GL object the manager's cache made, in six lists by kind, the
// kilobytes they are charged against the budget, the clock of their times, the ids of shader sources,
// and the check of the cache's invariants. It makes no GL call: the manager creates, reuses and
// deletes the wrappers, and tells the cache what it did.
#pragma once

#include "Common/OpenGLHelpers/ResourceCacheList.h"

#include <windows.h>
#include <GL/gl.h>

#include <string>
#include <unordered_map>

class GLBuffer;
class GLContextHolder;
class GLFrameBufferObject;
class GLQueryObject;
class GLRenderBufferImage;
class GLShader;
class GLTexture;

class ResourceCache
{
public:
    // One record per GL object the cache made, for the object's whole life, handed out (nRef 1) or
    // idle (nRef 0). A record is copied into its list once and stays in place; it owns its wrapper,
    // which only the eviction deletes, so copying or destroying a record never touches it.
    struct GLResourceBasicInfo
    {
        HGLRC hRC = nullptr;     // the making holder's context: what every lookup compares
        HDC hDC = nullptr;       // only used to make that context current for a deletion
        int nRef = 0;            // a handed-out flag, never a count
        DWORD nLastUseTime = 0;  // tick count when made or last handed out again
        char szName[ResourceKey::kMaxNameLength + 1] = {}; // the caller's content name, "" for none
        DWORD nCreateTime = 0;
        long long nSize = 0;     // kilobytes charged to the budget, fixed from the record's append on

        virtual void UpdateSize() { nSize = 0; }
    };

    struct RenderBufferData : GLResourceBasicInfo
    {
        using Wrapper = GLRenderBufferImage;
        int nWidth = 0;
        int nHeight = 0;
        GLenum nFormat = 0;
        int nSamples = 0;
        GLRenderBufferImage* pImage = nullptr;

        void UpdateSize() override;
        ResourceKey Key() const { return ResourceKey(hRC, nWidth, nHeight, static_cast<int>(nFormat), nSamples, ""); }
        Wrapper* Resource() const { return pImage; }
        Wrapper*& Resource() { return pImage; }
    };

    struct BufferData : GLResourceBasicInfo
    {
        using Wrapper = GLBuffer;
        int nBytes = 0;
        GLenum nUsage = 0;
        GLBuffer* pBuffer = nullptr;

        void UpdateSize() override;
        ResourceKey Key() const { return ResourceKey(hRC, nBytes, static_cast<int>(nUsage), 0, 0, szName); }
        Wrapper* Resource() const { return pBuffer; }
        Wrapper*& Resource() { return pBuffer; }
    };

    struct TextureData : GLResourceBasicInfo
    {
        using Wrapper = GLTexture;
        int nWidth = 0;
        int nHeight = 0;
        int nPixelFormat = 0;
        GLTexture* pTexture = nullptr;

        void UpdateSize() override;
        ResourceKey Key() const { return ResourceKey(hRC, nWidth, nHeight, nPixelFormat, 0, szName); }
        Wrapper* Resource() const { return pTexture; }
        Wrapper*& Resource() { return pTexture; }
    };

    // Framebuffer objects, programs and queries cost nothing against the budget.
    struct FBOData : GLResourceBasicInfo
    {
        using Wrapper = GLFrameBufferObject;
        int nWidth = 0;
        int nHeight = 0;
        int nPixelFormat = 0;
        GLFrameBufferObject* pFBO = nullptr;

        ResourceKey Key() const { return ResourceKey(hRC, nWidth, nHeight, nPixelFormat, 0, ""); }
        Wrapper* Resource() const { return pFBO; }
        Wrapper*& Resource() { return pFBO; }
    };

    // Source ids from GetSourceId; a geometry id of 0 is a program without a geometry stage.
    struct ShaderData : GLResourceBasicInfo
    {
        using Wrapper = GLShader;
        int nVertexId = 0;
        int nFragmentId = 0;
        int nGeometryId = 0;
        GLShader* pShader = nullptr;

        ResourceKey Key() const { return ResourceKey(hRC, nVertexId, nFragmentId, nGeometryId, 0, ""); }
        Wrapper* Resource() const { return pShader; }
        Wrapper*& Resource() { return pShader; }
    };

    struct QueryObjectData : GLResourceBasicInfo
    {
        using Wrapper = GLQueryObject;
        GLQueryObject* pQuery = nullptr;

        ResourceKey Key() const { return ResourceKey(hRC, 0, 0, 0, 0, szName); }
        Wrapper* Resource() const { return pQuery; }
        Wrapper*& Resource() { return pQuery; }
    };

    // The kinds an eviction selects, one bit each; kinds are always visited in this order.
    enum ResourceTypeMask : BYTE
    {
        RESOURCE_TYPE_RENDER_BUFFERS = 0x01,
        RESOURCE_TYPE_BUFFERS = 0x02,
        RESOURCE_TYPE_TEXTURES = 0x04,
        RESOURCE_TYPE_FBOS = 0x08,
        RESOURCE_TYPE_SHADERS = 0x20,
        RESOURCE_TYPE_QUERY_OBJECTS = 0x40,
        // Every kind, and every public kind of ClearUnusedResourcesFromCache too.
        RESOURCE_TYPE_ALL = 0xFF,
    };

    // The clock of the cache's times, GetTickCount unless a test sets its own.
    typedef DWORD(WINAPI* TickSource)();

    ResourceCache() = default;
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    ResourceCacheList<RenderBufferData>& RenderBuffers() { return m_renderBuffers; }
    ResourceCacheList<BufferData>& Buffers() { return m_buffers; }
    ResourceCacheList<TextureData>& Textures() { return m_textures; }
    ResourceCacheList<FBOData>& Fbos() { return m_fbos; }
    ResourceCacheList<ShaderData>& Shaders() { return m_shaders; }
    ResourceCacheList<QueryObjectData>& QueryObjects() { return m_queryObjects; }

    bool HoldsTexture(const GLTexture* pTexture) const { return m_textures.Holds(pTexture); }

    // Whether any record of an object made on the context is left, handed out or idle.
    bool HasRecordsOf(HGLRC hRC);
    // Calls visit(record) for every record made on the context, in every list.
    template <typename Visit>
    void ForEachRecordOf(HGLRC hRC, Visit visit)
    {
        ForEachList(RESOURCE_TYPE_ALL, [&](const auto& list) {
            list.ForEach([&](const auto& record) {
                if (record.hRC == hRC)
                    visit(record);
            });
        });
    }

    // Calls visit(list) for each list selected by the mask, in the order of the kinds.
    template <typename Visit>
    void ForEachList(BYTE mask, Visit visit);

    // Records a new object and charges its size; throws std::bad_alloc with nothing changed.
    template <typename Record>
    void Add(ResourceCacheList<Record>& list, const Record& record)
    {
        list.Append(record);
        m_nSize += record.nSize;
    }

    // Forgets the record of an object already deleted and takes its charge off; returns the next
    // record in creation order.
    template <typename Record>
    typename ResourceCacheList<Record>::Position Remove(ResourceCacheList<Record>& list,
                                                        typename ResourceCacheList<Record>::Position position)
    {
        m_nSize -= position->nSize;
        return list.Erase(position);
    }

    // Kilobytes charged by the records of all six lists, and the budget (-1 until it is sized); in 64
    // bits, since one large float texture alone is more than 32 bits of bytes.
    long long GetSize() const { return m_nSize; }
    long long GetMaxSize() const { return m_nMaxSize; }
    void SetMaxSize(long long nMaxSizeKB) { m_nMaxSize = nMaxSizeKB; }
    bool IsOverflow() const { return m_nSize > m_nMaxSize; }
    bool IsBelowHalf() const { return m_nSize < m_nMaxSize / 2; }

    DWORD Now() const { return m_pfnTickCount(); }
    void SetTickSource(TickSource pfnTickCount) { m_pfnTickCount = pfnTickCount; }

    // The id of a shader source, process-wide: the same text has the same id for the life of the
    // process. 0 for no source. With an explicit length the bytes are taken as they are, zeros
    // included, so a scrambled source is identified by its packed image. A known source is found by
    // the hash of its bytes and one comparison with the copy kept at its first request; only a new
    // source is copied (and may throw std::bad_alloc).
    int GetSourceId(int nLength, const void* pSource);

    // Empty when every invariant holds (each list in creation order with its indexes: the idle ones by
    // description, last use and creation, and the wrapper index; every record with a wrapper made on
    // the record's context; the charged size the sum of the records); otherwise the first one found
    // broken.
    std::string CheckInvariants();

private:
    ResourceCacheList<RenderBufferData> m_renderBuffers;
    ResourceCacheList<BufferData> m_buffers;
    ResourceCacheList<TextureData> m_textures;
    ResourceCacheList<FBOData> m_fbos;
    ResourceCacheList<ShaderData> m_shaders;
    ResourceCacheList<QueryObjectData> m_queryObjects;
    long long m_nSize = 0;
    long long m_nMaxSize = -1;
    TickSource m_pfnTickCount = &GetTickCount;
    struct KnownSource
    {
        std::string bytes;
        int nId;
    };
    std::unordered_multimap<UINT64, KnownSource> m_shaderSources;
    static int s_nNextSourceId;
};

template <typename Visit>
void ResourceCache::ForEachList(BYTE mask, Visit visit)
{
    if (mask & RESOURCE_TYPE_RENDER_BUFFERS)
        visit(m_renderBuffers);
    if (mask & RESOURCE_TYPE_BUFFERS)
        visit(m_buffers);
    if (mask & RESOURCE_TYPE_TEXTURES)
        visit(m_textures);
    if (mask & RESOURCE_TYPE_FBOS)
        visit(m_fbos);
    if (mask & RESOURCE_TYPE_SHADERS)
        visit(m_shaders);
    if (mask & RESOURCE_TYPE_QUERY_OBJECTS)
        visit(m_queryObjects);
}
