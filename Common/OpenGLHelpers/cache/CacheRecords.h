// CacheRecords: the records the resource cache keeps of the GL objects it made, one kind each, and
// the bits by which an eviction selects kinds.
#pragma once

#include "Common/OpenGLHelpers/cache/ResourceKey.h"

#include <windows.h>
#include <GL/gl.h>

class GLBuffer;
class GLFrameBufferObject;
class GLQueryObject;
class GLRenderBufferImage;
class GLShader;
class GLTexture;

struct CacheRecords
{
    // The kinds an eviction selects, one bit each; kinds are always visited in this order.
    enum ResourceTypeMask : BYTE
    {
        RESOURCE_TYPE_RENDER_BUFFERS = 0x01,
        RESOURCE_TYPE_BUFFERS = 0x02,
        RESOURCE_TYPE_TEXTURES = 0x04,
        RESOURCE_TYPE_FBOS = 0x08,
        RESOURCE_TYPE_SHADERS = 0x20,
        RESOURCE_TYPE_QUERY_OBJECTS = 0x40,
        // The kinds charged to the budget or trimmed by age; programs and queries cost nothing and go
        // only with their context.
        RESOURCE_TYPE_TRIMMED = 0x0F,
        // Every kind, and every public kind of ClearUnusedResourcesFromCache too.
        RESOURCE_TYPE_ALL = 0xFF,
    };

    // One record per GL object the cache made, for the object's whole life, handed out (nRef 1) or
    // idle (nRef 0). A record is copied into its list once and stays in place; it owns its wrapper,
    // which only the eviction deletes, so copying or destroying a record never touches it. Each kind's
    // KeyOf states a request's description without a record, Key(name) is a record's under the name
    // given (the name counts for the kinds reused by content only; a record gives its own, szName),
    // and Describe takes the kind's numbers from a description.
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
        static constexpr BYTE kType = RESOURCE_TYPE_RENDER_BUFFERS;
        using Wrapper = GLRenderBufferImage;
        int nWidth = 0;
        int nHeight = 0;
        GLenum nFormat = 0;
        int nSamples = 0;
        GLRenderBufferImage* pImage = nullptr;

        void UpdateSize() override;
        static ResourceKey::View KeyOf(HGLRC hContext, int nW, int nH, GLenum format, int nSampleCount)
        {
            return ResourceKey::View(hContext, nW, nH, static_cast<int>(format), nSampleCount, "");
        }
        ResourceKey::View Key(const char*) const { return KeyOf(hRC, nWidth, nHeight, nFormat, nSamples); }
        void Describe(const ResourceKey::View& key)
        {
            nWidth = key.anValues[0];
            nHeight = key.anValues[1];
            nFormat = static_cast<GLenum>(key.anValues[2]);
            nSamples = key.anValues[3];
        }
        Wrapper* Resource() const { return pImage; }
        Wrapper*& Resource() { return pImage; }
    };

    struct BufferData : GLResourceBasicInfo
    {
        static constexpr BYTE kType = RESOURCE_TYPE_BUFFERS;
        using Wrapper = GLBuffer;
        int nBytes = 0;
        GLenum nUsage = 0;
        GLBuffer* pBuffer = nullptr;

        void UpdateSize() override;
        static ResourceKey::View KeyOf(HGLRC hContext, int nByteCount, GLenum usage, const char* pszName)
        {
            return ResourceKey::View(hContext, nByteCount, static_cast<int>(usage), 0, 0, pszName);
        }
        ResourceKey::View Key(const char* pszName) const { return KeyOf(hRC, nBytes, nUsage, pszName); }
        void Describe(const ResourceKey::View& key)
        {
            nBytes = key.anValues[0];
            nUsage = static_cast<GLenum>(key.anValues[1]);
        }
        Wrapper* Resource() const { return pBuffer; }
        Wrapper*& Resource() { return pBuffer; }
    };

    struct TextureData : GLResourceBasicInfo
    {
        static constexpr BYTE kType = RESOURCE_TYPE_TEXTURES;
        using Wrapper = GLTexture;
        int nWidth = 0;
        int nHeight = 0;
        int nPixelFormat = 0;
        GLTexture* pTexture = nullptr;

        void UpdateSize() override;
        static ResourceKey::View KeyOf(HGLRC hContext, int nW, int nH, int nFormat, const char* pszName)
        {
            return ResourceKey::View(hContext, nW, nH, nFormat, 0, pszName);
        }
        ResourceKey::View Key(const char* pszName) const { return KeyOf(hRC, nWidth, nHeight, nPixelFormat, pszName); }
        void Describe(const ResourceKey::View& key)
        {
            nWidth = key.anValues[0];
            nHeight = key.anValues[1];
            nPixelFormat = key.anValues[2];
        }
        Wrapper* Resource() const { return pTexture; }
        Wrapper*& Resource() { return pTexture; }
    };

    // Framebuffer objects, programs and queries cost nothing against the budget.
    struct FBOData : GLResourceBasicInfo
    {
        static constexpr BYTE kType = RESOURCE_TYPE_FBOS;
        using Wrapper = GLFrameBufferObject;
        int nWidth = 0;
        int nHeight = 0;
        int nPixelFormat = 0;
        GLFrameBufferObject* pFBO = nullptr;

        static ResourceKey::View KeyOf(HGLRC hContext, int nW, int nH, int nFormat)
        {
            return ResourceKey::View(hContext, nW, nH, nFormat, 0, "");
        }
        ResourceKey::View Key(const char*) const { return KeyOf(hRC, nWidth, nHeight, nPixelFormat); }
        void Describe(const ResourceKey::View& key)
        {
            nWidth = key.anValues[0];
            nHeight = key.anValues[1];
            nPixelFormat = key.anValues[2];
        }
        Wrapper* Resource() const { return pFBO; }
        Wrapper*& Resource() { return pFBO; }
    };

    // Source ids from GetSourceId; a geometry id of 0 is a program without a geometry stage.
    struct ShaderData : GLResourceBasicInfo
    {
        static constexpr BYTE kType = RESOURCE_TYPE_SHADERS;
        using Wrapper = GLShader;
        int nVertexId = 0;
        int nFragmentId = 0;
        int nGeometryId = 0;
        GLShader* pShader = nullptr;

        static ResourceKey::View KeyOf(HGLRC hContext, int nVertex, int nFragment, int nGeometry)
        {
            return ResourceKey::View(hContext, nVertex, nFragment, nGeometry, 0, "");
        }
        ResourceKey::View Key(const char*) const { return KeyOf(hRC, nVertexId, nFragmentId, nGeometryId); }
        void Describe(const ResourceKey::View& key)
        {
            nVertexId = key.anValues[0];
            nFragmentId = key.anValues[1];
            nGeometryId = key.anValues[2];
        }
        Wrapper* Resource() const { return pShader; }
        Wrapper*& Resource() { return pShader; }
    };

    struct QueryObjectData : GLResourceBasicInfo
    {
        static constexpr BYTE kType = RESOURCE_TYPE_QUERY_OBJECTS;
        using Wrapper = GLQueryObject;
        GLQueryObject* pQuery = nullptr;

        static ResourceKey::View KeyOf(HGLRC hContext, const char* pszName)
        {
            return ResourceKey::View(hContext, 0, 0, 0, 0, pszName);
        }
        ResourceKey::View Key(const char* pszName) const { return KeyOf(hRC, pszName); }
        void Describe(const ResourceKey::View&) {}
        Wrapper* Resource() const { return pQuery; }
        Wrapper*& Resource() { return pQuery; }
    };

    // Calls visit(static_cast<Record*>(nullptr)) for each kind the mask selects, in the order of the
    // kinds, so that the visit can name the kind's record type.
    template <typename Visit>
    static void ForEachKind(BYTE mask, Visit visit)
    {
        VisitKind<RenderBufferData>(mask, visit);
        VisitKind<BufferData>(mask, visit);
        VisitKind<TextureData>(mask, visit);
        VisitKind<FBOData>(mask, visit);
        VisitKind<ShaderData>(mask, visit);
        VisitKind<QueryObjectData>(mask, visit);
    }

private:
    template <typename Record, typename Visit>
    static void VisitKind(BYTE mask, Visit& visit)
    {
        if (mask & Record::kType)
            visit(static_cast<Record*>(nullptr));
    }
};
