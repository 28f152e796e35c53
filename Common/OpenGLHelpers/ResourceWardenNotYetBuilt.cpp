// The manager's operations whose render targets are not built yet. Each gives the failure result of
// its operation and does nothing else.
#include "Common/OpenGLHelpers/ResourceWarden.h"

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

bool STDMETHODCALLTYPE ResourceWarden::ReadRenderTargetChannels(IGLContext*, TextureHandle*, int, int, int, void*,
                                                                void*, void*, void*) noexcept
{
    return false;
}
