// A host context lent to the manager: GLContext passed by value to every external-context slot, and
// what is current before, during and after the plug-in's use of it.
#include "MsvcPlugin.h"

void CheckExternalContextSlots(const PluginFixture& fixture)
{
    IResourceWardenExternalContext* pWarden = fixture.pWarden;
    const GLContext own = *fixture.pContext->GetContext();
    // The host's context, made on the manager's device context so that its pixel format fits.
    const HGLRC hHostRC = wglCreateContext(own.GetDC());
    if (!CHECK(hHostRC))
        return;
    const GLContext host(hHostRC, own.GetDC());

    CHECK(pWarden->StartUsingExternalContext(host));
    IGLContext* pBorrowed = pWarden->GetExternalContext(host);
    if (CHECK(pBorrowed))
    {
        CHECK(wglGetCurrentContext() == hHostRC && pBorrowed->GetContext()->GetRC() == hHostRC);
        pWarden->LockExternalContext(host);
        TextureHandle texture = pWarden->CreateTexture(pBorrowed, "msvc.external", 2, 2, PF_BGRA8, NULL, 0, 0, NULL);
        CHECK(texture.pTexture && texture.pTexture->IsValid());
        pWarden->ReleaseTexture(&texture);
        pWarden->UnlockExternalContext(host);
        pWarden->ReleaseExternalContext(pBorrowed);
        CHECK(wglGetCurrentContext() == own.GetRC());
    }
    CHECK(pWarden->FinishUsingExternalContext(host));
    CHECK(!pWarden->FinishUsingExternalContext(host));
    wglDeleteContext(hHostRC);
    CHECK(fixture.pContext->MakeCurrent() && wglGetCurrentContext() == own.GetRC());
}
