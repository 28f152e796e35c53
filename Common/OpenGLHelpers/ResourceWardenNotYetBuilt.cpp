// The manager's operations whose cache and render targets are not built yet. Each gives the failure
// result of its operation and does nothing else; nothing here is handed out, so there is nothing to
// take back either.
#include "Common/OpenGLHelpers/ResourceWarden.h"

// No framebuffer object is handed out yet, so no context release finds one to detach or give back.
bool ResourceWarden::DetachAttachments(GLFrameBufferObject*, GLContextHolder*)
{
    return false;
}

bool ResourceWarden::ReleaseFrameBufferObject(GLFrameBufferObject*)
{
    return false;
}

// Nothing is cached yet, so teardown and the last use of a host context find nothing to clear.
void ResourceWarden::ClearCacheForTeardown(const ClearTarget&)
{
}

void ResourceWarden::ClearResourcesOfContext(GLContextHolder*)
{
}

bool STDMETHODCALLTYPE ResourceWarden::SetRenderTarget(IGLContext*, TextureHandle*, int, bool, bool) noexcept
{
    return false;
}

bool STDMETHODCALLTYPE ResourceWarden::DumpMultisampledRT(IGLContext*, TextureHandle*) noexcept
{
    return false;
}

bool STDMETHODCALLTYPE ResourceWarden::DumpTexture(IGLContext*, TextureHandle*, int, int, int, void*) noexcept
{
    return false;
}

IGLTexture2* STDMETHODCALLTYPE ResourceWarden::WrapTexture(IGLContext*, GLuint) noexcept
{
    return nullptr;
}

TextureHandle* STDMETHODCALLTYPE ResourceWarden::CreateTexture(TextureHandle* pResult, IGLContext*, const char*, int,
                                                               int, int, const void*, int, BYTE, bool*) noexcept
{
    if (pResult)
        *pResult = TextureHandle();
    return pResult;
}

IGLBuffer2* STDMETHODCALLTYPE ResourceWarden::CreateBuffer(IGLContext*, const char*, int, GLenum, int, bool*) noexcept
{
    return nullptr;
}

IGLQueryObject* STDMETHODCALLTYPE ResourceWarden::CreateQueryObject(IGLContext*, const char*, bool*) noexcept
{
    return nullptr;
}

IGLShader* STDMETHODCALLTYPE ResourceWarden::CreateShader(IGLContext*, const void*, const void*, const void*, int, int,
                                                          int, int, int, int, UINT64, UINT64, UINT64, int,
                                                          int) noexcept
{
    return nullptr;
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseBuffer(IGLBuffer2*) noexcept
{
    return false;
}

void STDMETHODCALLTYPE ResourceWarden::ReleaseTexture(TextureHandle*) noexcept
{
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseQueryObject(IGLQueryObject*) noexcept
{
    return false;
}

bool STDMETHODCALLTYPE ResourceWarden::ReleaseShader(IGLShader*) noexcept
{
    return false;
}

void STDMETHODCALLTYPE ResourceWarden::ClearUnusedResourcesFromCache(IGLContext*, int) noexcept
{
}

bool STDMETHODCALLTYPE ResourceWarden::ReadRenderTargetChannels(IGLContext*, TextureHandle*, int, int, int, void*,
                                                                void*, void*, void*) noexcept
{
    return false;
}
