// The turns of a host whose contexts come and go.
#include "support/HostContextTurns.h"

#include "PixelFormatCode.h"

#include <GL/gl.h>
#include <GL/glext.h>

// Shared middle part of Named and Lent: makes and gives back a 16 by 16 texture, then a 4096-byte
// buffer, and stops at the first step that fails. An empty string means success.
std::string HostContextTurns::UseObjectsOn(IGLContext* pContext)
{
    const unsigned char pixels[16 * 16 * 4] = {};
    TextureHandle texture = m_warden.CreateTexture(pContext, "churn", 16, 16, PF_BGRA8, pixels, 0, 0, nullptr);
    if (!texture.pTexture)
        return "CreateTexture returned null";
    // Given back before the buffer is tried, so a failed CreateBuffer leaves no texture behind.
    m_warden.ReleaseTexture(&texture);
    IGLBuffer2* pBuffer = m_warden.CreateBuffer(pContext, "churn", 4096, GL_STATIC_DRAW_ARB, 0, nullptr);
    if (!pBuffer)
        return "CreateBuffer returned null";
    return m_warden.ReleaseBuffer(pBuffer) ? "" : "ReleaseBuffer failed";
}

std::string HostContextTurns::Named()
{
    const HGLRC hHost = wglCreateContext(m_hHostDC);
    if (!hHost)
        return "the host's wglCreateContext failed";
    IGLContext* pShared = m_warden.GetSharedContext(GLContext(hHost, nullptr));
    std::string failure = pShared ? "" : "GetSharedContext returned null";
    if (pShared && !pShared->MakeCurrent())
        failure = "MakeCurrent failed";
    if (failure.empty())
        failure = UseObjectsOn(pShared);
    // The clean-up from here on runs whether or not the use worked; only a null pShared has
    // nothing to give back.
    if (pShared)
        m_warden.ReleaseSharedContext(pShared);
    wglMakeCurrent(nullptr, nullptr);
    // The delete stands first in the condition so that it runs even after an earlier failure; the
    // second half only keeps the first message from being replaced.
    if (!wglDeleteContext(hHost) && failure.empty())
        failure = "the host's wglDeleteContext failed";
    return failure;
}

std::string HostContextTurns::Lent()
{
    const GLContext host(wglCreateContext(m_hHostDC), m_hHostDC);
    if (!host.GetRC())
        return "the host's wglCreateContext failed";
    std::string failure;
    // When this fails there is no use to finish, but the host's context is still deleted below.
    if (!m_warden.StartUsingExternalContext(host))
        failure = "StartUsingExternalContext failed";
    else
    {
        IGLContext* pExternal = m_warden.GetExternalContext(host);
        if (!pExternal)
            failure = "GetExternalContext returned null";
        else
        {
            failure = UseObjectsOn(pExternal);
            m_warden.ReleaseExternalContext(pExternal);
        }
        // Pairs with the successful start above, even when GetExternalContext returned null.
        if (!m_warden.FinishUsingExternalContext(host) && failure.empty())
            failure = "FinishUsingExternalContext failed";
    }
    wglMakeCurrent(nullptr, nullptr);
    if (!wglDeleteContext(host.GetRC()) && failure.empty())
        failure = "the host's wglDeleteContext failed";
    return failure;
}
