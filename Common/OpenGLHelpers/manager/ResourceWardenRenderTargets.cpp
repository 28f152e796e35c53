// Render targets and read-backs: a handed-out texture made the target of a cached framebuffer, with
// an optional multisampled colour buffer and a depth buffer from the cache; the resolve of a
// multisampled target into its texture; and read-backs of a texture into caller memory (or the
// plug-in's pack buffer), whole or as channel planes. Framebuffers and render buffers taken from the
// cache go back to it when replaced.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include "Common/OpenGLHelpers/manager/CacheOperation.h"
#include "Common/OpenGLHelpers/wrappers/CallerRows.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "Common/OpenGLHelpers/holder/PixelBufferGuard.h"
#include "Common/OpenGLHelpers/wrappers/PixelFormatTable.h"
#include "Common/OpenGLHelpers/holder/PixelStoreGuard.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <algorithm>

namespace
{
GLuint TextureNameOf(const TextureHandle& handle)
{
    return handle.pTexture ? static_cast<GLTexture*>(handle.pTexture)->GetId() : 0;
}

// A read framebuffer of the handle's size that holds the handle's texture and nothing else reads it as
// it is.
bool ReadsTextureAlone(const GLFrameBufferObject* pRead, const TextureHandle& handle)
{
    return pRead && pRead->GetWidth() == handle.nWidth && pRead->GetHeight() == handle.nHeight &&
           pRead->GetColorTexture() == TextureNameOf(handle) && pRead->GetAttachmentType(GL_DEPTH_ATTACHMENT) == 0;
}

// GL refuses a read into the plug-in's pack buffer that does not fit it with an error alone, so the
// read's errors decide its result whether logging or not, and none of them is left for the plug-in.
// Those of earlier work go first, so that the read is not blamed for them.
template <typename Read>
bool ReadIntoPluginBuffer(Read read)
{
    ARBHelper::ClearGLErrors();
    read();
    return ARBHelper::CheckGLErrors();
}

} // namespace

bool STDMETHODCALLTYPE ResourceWarden::SetRenderTarget(IGLContext* pContext, TextureHandle* pHandle, int nSamples,
                                                       bool bDepth, bool bRead) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::SetRenderTarget", CacheOperation::Locking::WhenNeeded);
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!operation.Enter(pHolder))
        return false;
    operation.LockContext();
    RunDeferredDetaches(operation, pHolder);
    if (nSamples < 0 || (nSamples != 0 && !IsSampleCountSupported(*pHolder, nSamples)))
        return false;
    if (pHandle && !IsUsableHandle(operation, *pHandle))
        return false;

    GLenum target = pHolder->DrawFramebufferTarget();
    GLFrameBufferObject* pFramebuffer = pHolder->GetFramebuffer(target);
    if (bRead)
    {
        target = pHolder->ReadFramebufferTarget();
        pFramebuffer = ShareDrawFramebufferForReading(pHolder);
    }
    pFramebuffer = FitRenderFramebuffer(pHolder, pFramebuffer, target, pHandle);
    if (!pHandle)
        return operation.Finish();
    if (!pFramebuffer)
        return false;
    AttachColor(pHolder, *pFramebuffer, *pHandle, nSamples);
    AttachDepth(pHolder, *pFramebuffer, *pHandle, nSamples, bDepth);
    if (!pFramebuffer->CheckCompleatness())
        return false;
    if (bDepth)
        glClear(GL_DEPTH_BUFFER_BIT);
    return operation.Finish();
}

// A separate read framebuffer is emptied and given back, and the draw framebuffer is bound for
// reading too.
GLFrameBufferObject* ResourceWarden::ShareDrawFramebufferForReading(GLContextHolder* pHolder)
{
    GLFrameBufferObject* pRead = pHolder->GetFramebuffer(pHolder->ReadFramebufferTarget());
    GLFrameBufferObject* pDraw = pHolder->GetFramebuffer(pHolder->DrawFramebufferTarget());
    if (pRead == pDraw)
        return pDraw;
    DetachAttachments(pRead, pHolder);
    pHolder->BindFramebuffer(pDraw, pHolder->ReadFramebufferTarget());
    GiveBackUnbound(pRead);
    return pDraw;
}

void ResourceWarden::GiveBackUnbound(GLFrameBufferObject* pFramebuffer)
{
    if (pFramebuffer && pFramebuffer->GetBoundTarget() == 0)
        ReleaseFrameBufferObject(pFramebuffer);
}

// A driver may name the multisample extension and take no more than one sample (softpipe does): more
// than its GL_MAX_SAMPLES leaves the render buffer without storage and the target incomplete.
bool ResourceWarden::IsSampleCountSupported(GLContextHolder& holder, int nSamples) const
{
    GLint nMaxSamples = 0;
    return holder.m_bFramebufferMultisample && holder.GetIntegerv(GL_MAX_SAMPLES, &nMaxSamples, 0) && nSamples <= nMaxSamples;
}

// A handle is caller memory: its texture must be one of ours with its GL name, of the holder's share
// group (its name means another texture elsewhere), and its sizes must be ones a framebuffer can take,
// all before any GL call.
bool ResourceWarden::IsUsableHandle(CacheOperation& operation, const TextureHandle& handle)
{
    const GLContextHolder& holder = *operation.Holder();
    if (!IsKnownTexture(operation, handle.pTexture) || handle.nWidth < 0 || handle.nHeight < 0)
        return false;
    const GLTexture* pTexture = static_cast<const GLTexture*>(handle.pTexture);
    return pTexture->m_nId != 0 && pTexture->m_pContext && pTexture->m_pContext->SharesNamesWith(holder) &&
           IsWithinLimit(handle.nWidth, handle.nHeight, holder.GetMaxTextureSize());
}

// A texture of the context whose lock the operation holds is looked up under that lock; any other (a
// texture of another context of the group, a host's wrapped one, any pointer) under the manager's.
bool ResourceWarden::IsKnownTexture(CacheOperation& operation, const IGLTexture2* pTexture)
{
    const GLTexture* pWrapper = static_cast<const GLTexture*>(pTexture);
    if (!pTexture)
        return false;
    const ContextCache* pFrame = m_cache.FindContext(operation.Holder());
    if (pFrame && pFrame->Lock().IsHeldByThisThread() && pFrame->BelongsTo(operation.Holder()->GetGLContext().GetRC()) &&
        const_cast<ContextCache*>(pFrame)->List<TextureData>().Holds(pWrapper))
        return true;
    operation.LockManager();
    return m_cache.HoldsTexture(pWrapper) || m_wrappedTextures.count(const_cast<GLTexture*>(pWrapper));
}

// The framebuffer bound on target is kept when it has the handle's size and kind; otherwise a fitting
// one (none without a handle) is bound in its place, and the old one is emptied and given back, unless
// it stays bound on the other target: a framebuffer shared for reading goes on being drawn into.
GLFrameBufferObject* ResourceWarden::FitRenderFramebuffer(GLContextHolder* pHolder, GLFrameBufferObject* pFramebuffer,
                                                          GLenum target, const TextureHandle* pHandle)
{
    const bool bFloat = pHandle && PixelFormatTable::Of(pHandle->nPixelFormat).bFloat;
    if (pHandle && pFramebuffer && pFramebuffer->GetWidth() == pHandle->nWidth &&
        pFramebuffer->GetHeight() == pHandle->nHeight && pFramebuffer->IsFloat() == bFloat)
        return pFramebuffer;
    const GLenum read = pHolder->ReadFramebufferTarget();
    const GLenum other = target == read ? pHolder->DrawFramebufferTarget() : read;
    const bool bStaysBound = other != target && pFramebuffer && pHolder->GetFramebuffer(other) == pFramebuffer;
    if (!bStaysBound)
        DetachAttachments(pFramebuffer, pHolder);
    GLFrameBufferObject* pFitting =
        pHandle ? CreateFrameBufferObject(pHolder, pHandle->nWidth, pHandle->nHeight, pHandle->nPixelFormat) : nullptr;
    pHolder->BindFramebuffer(pFitting, target);
    if (!bStaysBound)
        ReleaseFrameBufferObject(pFramebuffer);
    return pHolder->GetFramebuffer(target) == pFitting ? pFitting : nullptr;
}

void ResourceWarden::AttachColor(GLContextHolder* pHolder, GLFrameBufferObject& framebuffer,
                                 const TextureHandle& handle, int nSamples)
{
    GLRenderBufferImage* pAttached = framebuffer.GetAttachedRenderBuffer(GL_COLOR_ATTACHMENT0);
    if (nSamples == 0)
    {
        framebuffer.AttachTexture(*static_cast<GLTexture*>(handle.pTexture), GL_COLOR_ATTACHMENT0);
        ReleaseRenderBuffer(pAttached);
        return;
    }
    if (pAttached && pAttached->GetSamples() == nSamples)
        return;
    framebuffer.AttachRenderBuffer(CreateRenderBuffer(pHolder, GL_RGBA, handle.nWidth, handle.nHeight, nSamples),
                                   GL_COLOR_ATTACHMENT0);
    ReleaseRenderBuffer(pAttached);
}

void ResourceWarden::AttachDepth(GLContextHolder* pHolder, GLFrameBufferObject& framebuffer,
                                 const TextureHandle& handle, int nSamples, bool bDepth)
{
    GLRenderBufferImage* pAttached = framebuffer.GetAttachedRenderBuffer(GL_DEPTH_ATTACHMENT);
    if (!bDepth)
    {
        if (framebuffer.GetAttachmentType(GL_DEPTH_ATTACHMENT) != 0)
            framebuffer.AttachRenderBuffer(nullptr, GL_DEPTH_ATTACHMENT);
        ReleaseRenderBuffer(pAttached);
        return;
    }
    if (pAttached && pAttached->GetSamples() == nSamples)
        return;
    framebuffer.AttachRenderBuffer(
        CreateRenderBuffer(pHolder, GL_DEPTH_COMPONENT, handle.nWidth, handle.nHeight, nSamples), GL_DEPTH_ATTACHMENT);
    ReleaseRenderBuffer(pAttached);
}

bool STDMETHODCALLTYPE ResourceWarden::DumpMultisampledRT(IGLContext* pContext, TextureHandle* pHandle) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::DumpMultisampledRT", CacheOperation::Locking::WhenNeeded);
    GLContextHolder* pHolder = HolderOf(pContext);
    if (!operation.Enter(pHolder))
        return false;
    operation.LockContext();
    // The resolve blits from the read binding into the draw binding, which only a context with
    // EXT_framebuffer_blit (and so its entry point) keeps apart.
    if (!pHolder->m_bFramebufferMultisample || !pHolder->m_bFramebufferBlit || !pHandle || !IsUsableHandle(operation, *pHandle))
        return false;
    GLFrameBufferObject* pDraw = pHolder->GetFramebuffer(GL_DRAW_FRAMEBUFFER);
    if (!pDraw)
        return false;
    GLFrameBufferObject* pRead = pHolder->GetFramebuffer(GL_READ_FRAMEBUFFER);
    if (pRead == pDraw)
        pRead = nullptr;
    pRead = FitReadFramebuffer(pHolder, pRead, GL_READ_FRAMEBUFFER, *pHandle);
    if (!pRead)
        return false;

    // The multisampled colour buffer moves to the read framebuffer, and the texture takes its place.
    if (GLRenderBufferImage* pColor = pDraw->GetAttachedRenderBuffer(GL_COLOR_ATTACHMENT0))
        pRead->AttachRenderBuffer(pColor, GL_COLOR_ATTACHMENT0);
    else
        pRead->AttachTexture(pDraw->GetColorTexture(), GL_COLOR_ATTACHMENT0);
    GLRenderBufferImage* pDepth = pDraw->GetAttachedRenderBuffer(GL_DEPTH_ATTACHMENT);
    pDraw->AttachTexture(TextureNameOf(*pHandle), GL_COLOR_ATTACHMENT0);
    pDraw->AttachRenderBuffer(nullptr, GL_DEPTH_ATTACHMENT);
    ReleaseRenderBuffer(pDepth);
    pHolder->glBlitFramebufferEXT(0, 0, pDraw->GetWidth(), pDraw->GetHeight(), 0, 0, pHandle->nWidth, pHandle->nHeight,
                         GL_COLOR_BUFFER_BIT, GL_LINEAR);
    return operation.Finish();
}

// The framebuffer bound on target (one apart from the draw framebuffer, or none) is emptied and kept
// when it has the handle's size; otherwise a fitting one is bound in its place and it is given back.
GLFrameBufferObject* ResourceWarden::FitReadFramebuffer(GLContextHolder* pHolder, GLFrameBufferObject* pFramebuffer,
                                                        GLenum target, const TextureHandle& handle)
{
    DetachAttachments(pFramebuffer, pHolder);
    if (pFramebuffer && pFramebuffer->GetWidth() == handle.nWidth && pFramebuffer->GetHeight() == handle.nHeight)
        return pFramebuffer;
    GLFrameBufferObject* pFitting = CreateFrameBufferObject(pHolder, handle.nWidth, handle.nHeight, handle.nPixelFormat);
    pHolder->BindFramebuffer(pFitting, target);
    GiveBackUnbound(pFramebuffer);
    return pFitting && pHolder->GetFramebuffer(target) == pFitting ? pFitting : nullptr;
}

// A read-back reads through a framebuffer of its own, kept as it is when it holds the texture already: a
// read binding shared with the draw target (bound for reading too, or the one binding of a context
// without EXT_framebuffer_blit) keeps the draw target's attachments. With one binding the draw target
// is displaced for the read (*ppDisplaced), and EndReadBack binds it again.
bool ResourceWarden::AttachTextureForReading(CacheOperation& operation, const TextureHandle& handle,
                                             GLFrameBufferObject** ppDisplaced)
{
    GLContextHolder* pHolder = operation.Holder();
    if (!IsUsableHandle(operation, handle))
        return false;
    const GLenum readTarget = pHolder->ReadFramebufferTarget();
    GLFrameBufferObject* pRead = pHolder->GetFramebuffer(readTarget);
    GLFrameBufferObject* pDraw = pHolder->GetFramebuffer(pHolder->DrawFramebufferTarget());
    if (pRead && pRead == pDraw)
    {
        pRead = nullptr;
        if (readTarget == pHolder->DrawFramebufferTarget())
            *ppDisplaced = pDraw;
    }
    if (ReadsTextureAlone(pRead, handle))
        return operation.Finish();
    pRead = FitReadFramebuffer(pHolder, pRead, readTarget, handle);
    if (!pRead)
        return false;
    pRead->AttachTexture(TextureNameOf(handle), GL_COLOR_ATTACHMENT0);
    return operation.Finish();
}

// The read-backs' common frame: the texture attached for reading, the caller's rows set for the pack
// with the host's pack buffer set aside (the plug-in's stays and takes the read), the read, and the
// draw target bound again where the read displaced it.
template <typename Read>
bool ResourceWarden::ReadThroughFramebuffer(CacheOperation& operation, const TextureHandle& handle,
                                            const CallerRows& rows, Read read)
{
    GLFrameBufferObject* pDisplaced = nullptr;
    bool bRead = AttachTextureForReading(operation, handle, &pDisplaced);
    if (bRead)
    {
        const PixelBufferGuard packBuffer(*operation.Holder(), PixelStoreGuard::PACK, PixelBufferGuard::TRANSFER);
        PixelStoreGuard pack(*operation.Holder(), rows);
        if (packBuffer.KeepsPluginBuffer())
            bRead = ReadIntoPluginBuffer(read);
        else
        {
            read();
            bRead = operation.Finish();
        }
    }
    EndReadBack(operation.Holder(), pDisplaced);
    return bRead;
}

void ResourceWarden::EndReadBack(GLContextHolder* pHolder, GLFrameBufferObject* pDisplaced)
{
    if (!pDisplaced)
        return;
    GLFrameBufferObject* pRead = pHolder->GetFramebuffer(GL_FRAMEBUFFER);
    DetachAttachments(pRead, pHolder);
    pHolder->BindFramebuffer(pDisplaced, GL_FRAMEBUFFER);
    GiveBackUnbound(pRead);
}

// The request clipped to the handle's region; false when there is nothing to read.
bool ResourceWarden::ClipReadBack(const TextureHandle& handle, int* pnWidth, int* pnHeight)
{
    if (*pnWidth <= 0 || *pnHeight <= 0 || handle.nRegionWidth <= 0 || handle.nRegionHeight <= 0)
        return false;
    *pnWidth = std::min(*pnWidth, handle.nRegionWidth);
    *pnHeight = std::min(*pnHeight, handle.nRegionHeight);
    return true;
}

bool STDMETHODCALLTYPE ResourceWarden::DumpTexture(IGLContext* pContext, TextureHandle* pHandle, int nWidth,
                                                   int nHeight, int nRowBytes, void* pPixels) noexcept
{
    CacheOperation operation(*this, "ResourceWarden::DumpTexture", CacheOperation::Locking::WhenNeeded);
    if (!pHandle || !operation.Enter(HolderOf(pContext)))
        return false;
    operation.LockContext();
    const int nAskedWidth = nWidth;
    if (!pPixels || !ClipReadBack(*pHandle, &nWidth, &nHeight))
        return false;
    const PixelFormatInfo& format = PixelFormatTable::Of(pHandle->nPixelFormat);
    if (format.dumpFormat == 0)
        return false;
    if (!format.IsTransferableWith(*operation.Holder()))
    {
        LOG_MESSAGE(operation.Scope(), LOG_ERROR, "ARB_half_float_pixel is not supported, cannot dump data for PF_BGRA16");
        return false;
    }
    const CallerRows rows(nRowBytes, nAskedWidth, nWidth, nHeight, format.nDumpBytesPerPixel);
    if (!rows.Fit())
        return false;
    return ReadThroughFramebuffer(operation, *pHandle, rows, [&] {
        glReadPixels(pHandle->nRegionX, pHandle->nRegionY, nWidth, nHeight, format.dumpFormat, format.dumpType,
                     rows.First(pPixels));
    });
}

bool STDMETHODCALLTYPE ResourceWarden::ReadRenderTargetChannels(IGLContext* pContext, TextureHandle* pHandle,
                                                                int nWidth, int nHeight, int nRowBytes, void* pRed,
                                                                void* pGreen, void* pBlue, void* pAlpha) noexcept
{
    CacheOperation operation(*this, nullptr, CacheOperation::Locking::WhenNeeded);
    if (!pHandle || !operation.Enter(HolderOf(pContext)))
        return false;
    operation.LockContext();
    void* const apPlanes[] = {pRed, pGreen, pBlue, pAlpha};
    const bool bAnyPlane = std::any_of(std::begin(apPlanes), std::end(apPlanes), [](void* p) { return p != nullptr; });
    const int nAskedWidth = nWidth;
    if (!bAnyPlane || !ClipReadBack(*pHandle, &nWidth, &nHeight))
        return false;
    const PixelFormatInfo& format = PixelFormatTable::Of(pHandle->nPixelFormat);
    const CallerRows rows(nRowBytes, nAskedWidth, nWidth, nHeight, format.nPlaneBytesPerValue);
    if (format.planeType == 0 || !rows.Fit())
        return false;
    return ReadThroughFramebuffer(operation, *pHandle, rows, [&] {
        const GLenum aChannels[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        for (int i = 0; i < 4; ++i)
            if (apPlanes[i])
                glReadPixels(pHandle->nRegionX, pHandle->nRegionY, nWidth, nHeight, aChannels[i], format.planeType,
                             rows.First(apPlanes[i]));
    });
}
