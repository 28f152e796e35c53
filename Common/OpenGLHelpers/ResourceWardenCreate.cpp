// The resource cache's creating and releasing operations: an idle object of the same context,
// description and name is handed out again, first fit in creation order; otherwise a new one is made
// and recorded. Objects given back stay cached until an eviction deletes them.
#include "Common/OpenGLHelpers/ResourceWarden.h"

#include "Common/OpenGLHelpers/CacheOperation.h"
#include "Common/OpenGLHelpers/CallerRows.h"
#include "Common/OpenGLHelpers/ContextSwitch.h"
#include "Common/OpenGLHelpers/GLBuffer.h"
#include "Common/OpenGLHelpers/GLContextHelpers.h"
#include "Common/OpenGLHelpers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/GLQueryObject.h"
#include "Common/OpenGLHelpers/GLShader.h"
#include "Common/OpenGLHelpers/GLShaderSource.h"
#include "Common/OpenGLHelpers/GLTexture.h"
#include "Common/OpenGLHelpers/PixelFormatTable.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
constexpr int kShaderStages = 3;

const char* NameOrEmpty(const char* pszName)
{
    return pszName ? pszName : "";
}

// A name longer than a record holds is refused rather than cut, since two names cut alike would share
// one content; a negative size is refused, since it would be charged to the budget as a credit.
bool IsRequestUsable(const char* pszName, int nFirstSize, int nSecondSize)
{
    constexpr size_t kMaxLength = ResourceKey::kMaxNameLength;
    const bool bNameFits = strnlen(NameOrEmpty(pszName), kMaxLength + 1) <= kMaxLength;
    if (bNameFits && nFirstSize >= 0 && nSecondSize >= 0)
        return true;
    LogScope scope("ResourceWarden::IsRequestUsable");
    LOG_MESSAGE(scope, LOG_ERROR, "Request refused: name longer than %u characters or size %d x %d",
                static_cast<unsigned>(kMaxLength), nFirstSize, nSecondSize);
    return false;
}

} // namespace

// A side beyond the context's limit reaches a driver that may abort the process rather than raise an
// error (Mesa does at INT_MAX); a size whose bytes do not fit 64 bits could not be charged at all.
bool ResourceWarden::IsWithinLimit(int nWidth, int nHeight, GLint nMaxSide)
{
    constexpr unsigned long long kMaxPixels = 0x7FFFFFFFFFFFFFFFull / 16; // 16 bytes: the widest pixel
    const bool bFits = nWidth <= nMaxSide && nHeight <= nMaxSide &&
                       static_cast<unsigned long long>(nWidth) * static_cast<unsigned long long>(nHeight) <= kMaxPixels;
    if (bFits)
        return true;
    LogScope scope("ResourceWarden::IsRequestUsable");
    LOG_MESSAGE(scope, LOG_ERROR, "Request refused: size %d x %d beyond the context's limit of %d", nWidth, nHeight,
                nMaxSide);
    return false;
}

namespace
{
// Pixels in rows the upload would refuse would leave a texture handed out without them, and under a
// name reused as if it had them: such a request is refused before any GL call. Codes the upload
// refuses anyway (PF_BGRA16_ALT, unknown codes) make a texture without pixels, as they always have.
bool AreRowsUsable(int nPixelFormat, int nWidth, int nHeight, int nRowBytes)
{
    const PixelFormatInfo& upload = PixelFormatTable::Of(PixelFormatTable::Of(nPixelFormat).nUploadCode);
    if (upload.uploadFormat == 0 || nRowBytes == 0 ||
        CallerRows(nRowBytes, nWidth, nHeight, upload.nUploadBytesPerPixel).Fit())
        return true;
    LogScope scope("ResourceWarden::IsRequestUsable");
    LOG_MESSAGE(scope, LOG_ERROR, "Request refused: rows of %d bytes for %d pixels of code %d", nRowBytes, nWidth,
                nPixelFormat);
    return false;
}

// Content kept under a name is the caller's to reuse; anything else must be filled again.
void SetNeedsData(bool* pbNeedsData, bool bReused, const char* pszName)
{
    if (pbNeedsData)
        *pbNeedsData = !(bReused && pszName[0] != '\0');
}
} // namespace

// ---- Frames shared by the six kinds ---------------------------------------------------------------

template <typename Record, typename Create>
typename Record::Wrapper* ResourceWarden::ObtainResource(ResourceCacheList<Record>& list, GLContextHolder* pHolder,
                                                         Record prototype, const char* pszName, Create create,
                                                         bool* pbReused)
{
    TrimCache(pHolder);
    InitRecord(prototype, pHolder->GetGLContext(), pszName);
    typename Record::Wrapper* pWrapper = ReuseIdle(list, prototype);
    if (pbReused)
        *pbReused = pWrapper != nullptr;
    if (pWrapper)
        return pWrapper;
    pWrapper = CreateWithRetry<typename Record::Wrapper>(pHolder, create);
    return pWrapper ? RecordNew(list, prototype, pWrapper) : nullptr;
}

// An idle wrapper that lost its GL name (an error seen while logging costs it the name) would be handed
// out again and again and never age out: it is forgotten instead, and the next fit is looked for.
template <typename Record>
typename Record::Wrapper* ResourceWarden::ReuseIdle(ResourceCacheList<Record>& list, const Record& prototype)
{
    const ResourceKey key = prototype.Key();
    for (auto position = list.FindIdle(key); position != list.end(); position = list.FindIdle(key))
    {
        if (!IsUsable(*position->Resource()))
        {
            ForgetRecord(list, position);
            continue;
        }
        list.HandOut(position, m_cache.Now());
        m_statistics.CountReused(prototype);
        return position->Resource();
    }
    return nullptr;
}

bool ResourceWarden::IsUsable(const GLResource& wrapper)
{
    return wrapper.m_nId != 0 && wrapper.m_pContext;
}

// The context a wrapper's GL calls must run on; none for a wrapper cut loose from its holder, which
// makes no GL call.
GLContext ResourceWarden::OwnContextOf(const GLResource& wrapper)
{
    return wrapper.m_pContext ? wrapper.m_pContext->GetGLContext() : GLContext();
}

// For a wrapper with no GL name or holder left: no GL call, only the wrapper and its charge go.
template <typename Record>
typename ResourceCacheList<Record>::Position ResourceWarden::ForgetRecord(
    ResourceCacheList<Record>& list, typename ResourceCacheList<Record>::Position position)
{
    typename Record::Wrapper* pWrapper = position->Resource();
    const auto next = m_cache.Remove(list, position);
    delete pWrapper;
    return next;
}

// A creation refused for want of memory may succeed once the idle objects of every context are freed,
// so it is tried once more; any other failure (a bad usage, a kind the driver lacks) is the request's
// own and leaves every idle object in place. An object that fails is not handed out: its GL name may
// have no storage behind it and would still report itself valid.
template <typename Wrapper, typename Create>
Wrapper* ResourceWarden::CreateWithRetry(GLContextHolder* pHolder, Create create)
{
    std::unique_ptr<Wrapper> pWrapper(new (std::nothrow) Wrapper());
    if (!pWrapper || create(*pWrapper))
        return pWrapper.release();
    pWrapper->DeleteGLObject();
    if (!pWrapper->WasOutOfMemory())
        return nullptr;
    ClearUnusedResourcesFromCache(pHolder, ResourceCache::RESOURCE_TYPE_ALL);
    if (create(*pWrapper))
        return pWrapper.release();
    pWrapper->DeleteGLObject();
    return nullptr;
}

template <typename Record>
typename Record::Wrapper* ResourceWarden::RecordNew(ResourceCacheList<Record>& list, Record record,
                                                    typename Record::Wrapper* pWrapper)
{
    record.Resource() = pWrapper;
    record.UpdateSize();
    try
    {
        m_cache.Add(list, record);
        m_statistics.CountMade(record);
    }
    catch (const std::bad_alloc&)
    {
        pWrapper->DeleteGLObject();
        delete pWrapper;
        return nullptr;
    }
    return pWrapper;
}

// Only a wrapper that a record holds is made clean: any other pointer may be anything at all.
template <typename Record>
bool ResourceWarden::GiveBackClean(ResourceCacheList<Record>& list, typename Record::Wrapper* pWrapper)
{
    CacheOperation operation(*this, nullptr);
    if (pWrapper && list.Holds(pWrapper) && operation.EnterContext(OwnContextOf(*pWrapper)))
        pWrapper->PrepareForReuse();
    return GiveBack(list, pWrapper);
}

// Only a wrapper that a record holds is looked into: any other pointer may be anything at all, so it
// changes nothing and the trim runs without a holder. A wrapper that lost its GL name or its holder
// (an external context's last use ended while it was handed out) is not kept. Giving back nothing is
// a release of nothing, which callers have always been told succeeded.
template <typename Record>
bool ResourceWarden::GiveBack(ResourceCacheList<Record>& list, typename Record::Wrapper* pWrapper)
{
    if (!pWrapper)
        return true;
    CacheOperation operation(*this, nullptr);
    GLContextHolder* pHolder = nullptr;
    const auto position = list.FindByWrapper(pWrapper);
    // A pointer the list does not hold, or an object already given back, is a release that matches
    // no request: it changes nothing and fails.
    const bool bHandedOut = position != list.end() && (*position).nRef != 0;
    if (bHandedOut && !IsUsable(*pWrapper))
    {
        ForgetRecord(list, position);
    }
    else if (bHandedOut)
    {
        list.GiveBack(position);
        pHolder = pWrapper->m_pContext;
    }
    TrimCache(pHolder);
    return bHandedOut;
}

// The host's context outlives its holder, and so do the objects made on it that a plug-in still holds:
// they are cut loose from the holder, and their release deletes only the wrapper. Their GL names stay
// the host context's.
void ResourceWarden::OrphanObjectsOf(const GLContextHolder* pHolder)
{
    const auto cutLoose = [pHolder](GLResource* pWrapper) {
        if (pWrapper->m_pContext != pHolder)
            return;
        pWrapper->m_pContext = nullptr;
        pWrapper->m_nId = 0;
    };
    m_cache.ForEachRecordOf(pHolder->GetGLContext().GetRC(), [&](auto& record) { cutLoose(record.Resource()); });
    for (GLTexture* pTexture : m_wrappedTextures)
        cutLoose(pTexture);
    m_cache.ForEachList(ResourceCache::RESOURCE_TYPE_ALL, [this](auto& list) {
        for (auto position = list.begin(); position != list.end();)
            position = position->nRef == 0 && !IsUsable(*position->Resource()) ? ForgetRecord(list, position)
                                                                               : ++position;
    });
}

// ---- Textures -------------------------------------------------------------------------------------

IGLTexture2* STDMETHODCALLTYPE ResourceWarden::WrapTexture(IGLContext* pContext, GLuint texture) noexcept
{
    CacheOperation operation(*this, nullptr);
    if (texture == 0 || !operation.Enter(HolderOf(pContext)))
        return nullptr;
    std::unique_ptr<GLTexture> pTexture(new (std::nothrow) GLTexture());
    if (!pTexture || !pTexture->Wrap(operation.Holder(), texture))
        return nullptr;
    try
    {
        m_wrappedTextures.insert(pTexture.get());
    }
    catch (const std::bad_alloc&)
    {
        pTexture->DeleteGLObject();
        return nullptr;
    }
    return pTexture.release();
}

TextureHandle* STDMETHODCALLTYPE ResourceWarden::CreateTexture(TextureHandle* pResult, IGLContext* pContext,
                                                               const char* pszName, int nWidth, int nHeight,
                                                               int nPixelFormat, const void* pPixels, int nRowBytes,
                                                               BYTE bUserFlag, bool* pbNeedsData) noexcept
{
    if (!pResult)
        return pResult;
    *pResult = TextureHandle();
    CacheOperation operation(*this, "ResourceWarden::CreateTexture");
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!operation.Enter(pHolder))
        return pResult;
    if (!IsRequestUsable(pszName, nWidth, nHeight) || !IsWithinLimit(nWidth, nHeight, pHolder->GetMaxTextureSize()) ||
        (pPixels && !AreRowsUsable(nPixelFormat, nWidth, nHeight, nRowBytes)))
        return pResult;
    const char* pszKeyName = NameOrEmpty(pszName);

    TextureData prototype;
    prototype.nWidth = nWidth;
    prototype.nHeight = nHeight;
    prototype.nPixelFormat = nPixelFormat;
    bool bReused = false;
    GLTexture* pTexture = ObtainResource(
        m_cache.Textures(), pHolder, prototype, pszKeyName,
        [&](GLTexture& texture) { return texture.Create(pHolder, PixelFormatTable::Of(nPixelFormat).internalFormat, nWidth, nHeight); },
        &bReused);
    if (pTexture)
    {
        if (bReused)
            pHolder->SetActiveTextureStage(pTexture->EnsureBound());
        // SetData takes row bytes of 0 as tightly packed rows of the code's pixels.
        if (pPixels && !(bReused && pszKeyName[0] != '\0'))
            pTexture->SetData(PixelFormatTable::Of(nPixelFormat).nUploadCode, pPixels, nRowBytes);
        pTexture->SetDefaultParameters();
        *pResult = {pTexture, nPixelFormat, nWidth, nHeight, nWidth, nHeight, 0, 0, bUserFlag, 0};
        SetNeedsData(pbNeedsData, bReused, pszKeyName);
    }
    operation.Finish();
    return pResult;
}

void STDMETHODCALLTYPE ResourceWarden::ReleaseTexture(TextureHandle* pHandle) noexcept
{
    if (!pHandle)
        return;
    CacheOperation operation(*this, nullptr);
    GLTexture* pTexture = static_cast<GLTexture*>(pHandle->pTexture);
    const bool bWrapped = pTexture && m_wrappedTextures.count(pTexture) != 0;
    const bool bKnown = bWrapped || (pTexture && m_cache.Textures().Holds(pTexture));
    if (bKnown && operation.EnterContext(OwnContextOf(*pTexture)))
        DetachFromBoundFramebuffers(pTexture);
    if (bWrapped)
    {
        // The host's texture gets its parameters back and is not deleted.
        pTexture->DeleteGLObject();
        m_wrappedTextures.erase(pTexture);
        delete pTexture;
    }
    else if (pTexture)
    {
        GiveBack(m_cache.Textures(), pTexture);
    }
    *pHandle = TextureHandle();
}

// A framebuffer of the holder's that still renders into or reads from the texture would go on doing so
// with the texture's next user.
void ResourceWarden::DetachFromBoundFramebuffers(GLTexture* pTexture)
{
    GLContextHolder* pHolder = pTexture->m_pContext;
    if (!pHolder)
        return;
    const GLenum aTargets[] = {pHolder->DrawFramebufferTarget(), pHolder->ReadFramebufferTarget()};
    for (GLenum target : aTargets)
    {
        GLFrameBufferObject* pFramebuffer = pHolder->GetFramebuffer(target);
        if (pFramebuffer && pFramebuffer->GetAttachmentType(GL_COLOR_ATTACHMENT0) == GL_TEXTURE_2D &&
            pFramebuffer->GetColorTexture() == pTexture->GetId())
            DetachAttachments(pFramebuffer, pHolder);
    }
}

// ---- Buffers and queries --------------------------------------------------------------------------

IGLBuffer2* STDMETHODCALLTYPE ResourceWarden::CreateBuffer(IGLContext* pContext, const char* pszName, int nBytes,
                                                           GLenum usage, int, bool* pbNeedsData) noexcept
{
    CacheOperation operation(*this, nullptr);
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!pHolder || !IsRequestUsable(pszName, nBytes, 0) || !operation.Enter(pHolder))
        return nullptr;
    BufferData prototype;
    prototype.nBytes = nBytes;
    prototype.nUsage = usage;
    bool bReused = false;
    GLBuffer* pBuffer = ObtainResource(
        m_cache.Buffers(), pHolder, prototype, NameOrEmpty(pszName),
        [&](GLBuffer& buffer) { return buffer.Create(pHolder, usage, static_cast<GLuint>(nBytes)); }, &bReused);
    if (pBuffer)
        SetNeedsData(pbNeedsData, bReused, NameOrEmpty(pszName));
    return pBuffer;
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseBuffer(IGLBuffer2* pBuffer) noexcept
{
    return GiveBackClean(m_cache.Buffers(), static_cast<GLBuffer*>(pBuffer));
}

IGLQueryObject* STDMETHODCALLTYPE ResourceWarden::CreateQueryObject(IGLContext* pContext, const char* pszName,
                                                                    bool* pbNeedsData) noexcept
{
    CacheOperation operation(*this, nullptr);
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!pHolder || !IsRequestUsable(pszName, 0, 0) || !operation.Enter(pHolder))
        return nullptr;
    bool bReused = false;
    GLQueryObject* pQuery =
        ObtainResource(m_cache.QueryObjects(), pHolder, QueryObjectData(), NameOrEmpty(pszName),
                       [&](GLQueryObject& query) { return query.Create(pHolder); }, &bReused);
    if (pQuery)
        SetNeedsData(pbNeedsData, bReused, NameOrEmpty(pszName));
    return pQuery;
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseQueryObject(IGLQueryObject* pQuery) noexcept
{
    return GiveBackClean(m_cache.QueryObjects(), static_cast<GLQueryObject*>(pQuery));
}

// ---- Shader programs ------------------------------------------------------------------------------

IGLShader* STDMETHODCALLTYPE ResourceWarden::CreateShader(IGLContext* pContext, const void* pVertex,
                                                          const void* pFragment, const void* pGeometry,
                                                          int nVertexBytes, int nFragmentBytes, int nGeometryBytes,
                                                          int nVertexTextLength, int nFragmentTextLength,
                                                          int nGeometryTextLength, UINT64 nVertexChecksum,
                                                          UINT64 nFragmentChecksum, UINT64 nGeometryChecksum, int,
                                                          int) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::CreateShader");
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!operation.Enter(pHolder))
        return nullptr;
    const LogScope& scope = operation.Scope();
    ShaderData prototype;
    try
    {
        prototype.nVertexId = m_cache.GetSourceId(nVertexBytes, pVertex);
        prototype.nFragmentId = m_cache.GetSourceId(nFragmentBytes, pFragment);
        prototype.nGeometryId = m_cache.GetSourceId(nGeometryBytes, pGeometry);
    }
    catch (const std::bad_alloc&)
    {
        LOG_MESSAGE(scope, LOG_ERROR, "Out of memory while identifying the shader sources");
        return nullptr;
    }
    if (prototype.nVertexId == 0 || prototype.nFragmentId == 0)
        return nullptr;
    InitRecord(prototype, pHolder->GetGLContext(), "");

    GLShader* pShader = ReuseIdle(m_cache.Shaders(), prototype);
    if (!pShader)
    {
        const void* const apSources[kShaderStages] = {pVertex, pFragment,
                                                      prototype.nGeometryId != 0 ? pGeometry : nullptr};
        const int anBytes[kShaderStages] = {nVertexBytes, nFragmentBytes, nGeometryBytes};
        const int anTextLengths[kShaderStages] = {nVertexTextLength, nFragmentTextLength, nGeometryTextLength};
        const UINT64 anChecksums[kShaderStages] = {nVertexChecksum, nFragmentChecksum, nGeometryChecksum};
        GLShader* pBuilt = BuildShader(pHolder, apSources, anBytes, anTextLengths, anChecksums, scope);
        pShader = pBuilt ? RecordNew(m_cache.Shaders(), prototype, pBuilt) : nullptr;
        if (!pShader)
            return nullptr;
    }
    // After the lookup, so the program just handed out is never a candidate.
    TrimCache(pHolder);
    return pShader;
}

// A stage that does not decode fails the build: linking without it would record a program other
// than the one asked for under these sources.
GLShader* ResourceWarden::BuildShader(GLContextHolder* pHolder, const void* const apSources[3], const int anBytes[3],
                                      const int anTextLengths[3], const UINT64 anChecksums[3], const LogScope& scope)
{
    std::unique_ptr<char[]> apDecoded[kShaderStages];
    const char* apTexts[kShaderStages] = {};
    int anLengths[kShaderStages] = {};
    for (int i = 0; i < kShaderStages; ++i)
    {
        apTexts[i] = static_cast<const char*>(apSources[i]);
        if (!apTexts[i])
            continue;
        if (anTextLengths[i] > 0)
        {
            apDecoded[i].reset(GLShaderSource::DecodeShaderSource(anBytes[i], apSources[i], anTextLengths[i],
                                                                  anChecksums[i], &anLengths[i]));
            if (!apDecoded[i])
            {
                LOG_MESSAGE(scope, LOG_ERROR, "Shader source %d cannot be decoded", i);
                return nullptr;
            }
            apTexts[i] = apDecoded[i].get();
        }
        else
        {
            anLengths[i] = anBytes[i] != 0 ? anBytes[i] : static_cast<int>(std::strlen(apTexts[i]));
        }
    }
    std::unique_ptr<GLShader> pShader(new (std::nothrow) GLShader());
    if (!pShader || !pShader->Init(pHolder, apTexts[0], anLengths[0], apTexts[1], anLengths[1], apTexts[2],
                                   anLengths[2]))
        return nullptr;
    return pShader.release();
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseShader(IGLShader* pShader) noexcept
{
    return GiveBack(m_cache.Shaders(), static_cast<GLShader*>(pShader));
}

// ---- Render buffers and framebuffer objects -------------------------------------------------------

GLRenderBufferImage* ResourceWarden::CreateRenderBuffer(GLContextHolder* pHolder, GLenum format, int nWidth,
                                                        int nHeight, int nSamples)
{
    CacheOperation operation(*this, nullptr);
    if (!pHolder || !IsRequestUsable(nullptr, nWidth, nHeight) || nSamples < 0 ||
        !IsWithinLimit(nWidth, nHeight, pHolder->GetMaxRenderbufferSize()))
        return nullptr;
    operation.Adopt(pHolder);
    if (nSamples != 0 && !m_bFramebufferMultisample)
        return nullptr;
    RenderBufferData prototype;
    prototype.nWidth = nWidth;
    prototype.nHeight = nHeight;
    prototype.nFormat = format;
    prototype.nSamples = nSamples;
    return ObtainResource(
        m_cache.RenderBuffers(), pHolder, prototype, "",
        [&](GLRenderBufferImage& image) { return image.Create(pHolder, format, nWidth, nHeight, nSamples); },
        nullptr);
}

bool ResourceWarden::ReleaseRenderBuffer(GLRenderBufferImage* pRenderBuffer)
{
    GiveBack(m_cache.RenderBuffers(), pRenderBuffer);
    return true;
}

// Its callers have adopted the holder's extension table already.
GLFrameBufferObject* ResourceWarden::CreateFrameBufferObject(GLContextHolder* pHolder, int nWidth, int nHeight,
                                                             int nPixelFormat)
{
    CacheOperation operation(*this, nullptr);
    // Its set-up texture has the framebuffer's size.
    if (!pHolder || !IsRequestUsable(nullptr, nWidth, nHeight) ||
        !IsWithinLimit(nWidth, nHeight, pHolder->GetMaxTextureSize()))
        return nullptr;
    FBOData prototype;
    prototype.nWidth = nWidth;
    prototype.nHeight = nHeight;
    prototype.nPixelFormat = nPixelFormat;
    const bool bFloat = PixelFormatTable::Of(nPixelFormat).bFloat;
    return ObtainResource(
        m_cache.Fbos(), pHolder, prototype, "",
        [&](GLFrameBufferObject& framebuffer) { return framebuffer.Create(pHolder, nWidth, nHeight, bFloat); },
        nullptr);
}

bool ResourceWarden::ReleaseFrameBufferObject(GLFrameBufferObject* pFramebuffer)
{
    GiveBack(m_cache.Fbos(), pFramebuffer);
    return true;
}

// Render buffers go back to the cache; a texture stays its owner's and is only detached. Each
// give-back may trim the cache, so they come after the framebuffer is empty: a trim then never meets
// a render buffer still attached, nor a framebuffer half detached.
bool ResourceWarden::DetachAttachments(GLFrameBufferObject* pFramebuffer, GLContextHolder* pHolder)
{
    if (!pFramebuffer || !pHolder)
        return false;
    CacheOperation operation(*this, nullptr);
    operation.BeginGLWork();
    GLRenderBufferImage* apDetached[2] = {};
    int nDetached = 0;
    for (GLenum attachment : {GLenum(GL_COLOR_ATTACHMENT0), GLenum(GL_DEPTH_ATTACHMENT)})
    {
        if (GLRenderBufferImage* pRenderBuffer = pFramebuffer->GetAttachedRenderBuffer(attachment))
        {
            pFramebuffer->AttachRenderBuffer(nullptr, attachment);
            apDetached[nDetached++] = pRenderBuffer;
        }
        else if (pFramebuffer->GetAttachmentType(attachment) == GL_TEXTURE_2D)
        {
            pFramebuffer->AttachTexture(0, attachment);
        }
    }
    const bool bDetached = operation.Finish();
    for (int i = 0; i < nDetached; ++i)
        ReleaseRenderBuffer(apDetached[i]);
    return bDetached;
}
