// The context holder's slots: its identity, the bool results of state changes, float arguments,
// and the cached blend state against what GL reports.
#include "MsvcPlugin.h"

void CheckContextSlots(const PluginFixture& fixture)
{
    IGLContext* pContext = fixture.pContext;
    const GLContext* pIdentity = pContext->GetContext();
    CHECK(pIdentity && pIdentity->GetRC() == wglGetCurrentContext() && pIdentity->GetDC() == wglGetCurrentDC());

    CHECK(pContext->Enable(GL_BLEND) && glIsEnabled(GL_BLEND));
    CHECK(pContext->Disable(GL_BLEND) && !glIsEnabled(GL_BLEND));

    // Components are clamped to [0, 1] on the way in.
    CHECK(pContext->SetBlendColor(0.25f, 0.5f, 2.0f, -1.0f));
    GLfloat afCached[4] = {};
    GLfloat afGL[4] = {};
    CHECK(pContext->GetFloatv(GL_BLEND_COLOR, afCached, 0));
    glGetFloatv(GL_BLEND_COLOR, afGL);
    CHECK(afCached[0] == 0.25f && afCached[1] == 0.5f && afCached[2] == 1.0f && afCached[3] == 0.0f);
    CHECK(afGL[0] == 0.25f && afGL[1] == 0.5f && afGL[2] == 1.0f && afGL[3] == 0.0f);

    CHECK(pContext->SetBlendFuncSeparate(GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    CHECK(pContext->SetBlendEquationSeparate(GL_FUNC_ADD, GL_MAX));
    GLint nCached = 0;
    GLint nGL = 0;
    CHECK(pContext->GetIntegerv(GL_BLEND_DST_ALPHA, &nCached, 0) && nCached == GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &nGL);
    CHECK(nGL == GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &nGL);
    CHECK(nGL == GL_MAX);
    CHECK(pContext->SetBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO));
    CHECK(pContext->SetBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD));

    // Names the holder does not cache come from GL.
    GLint anViewport[4] = {-1, -1, -1, -1};
    GLint anViewportGL[4] = {};
    CHECK(pContext->GetIntegerv(GL_VIEWPORT, anViewport, 0));
    glGetIntegerv(GL_VIEWPORT, anViewportGL);
    CHECK(anViewport[2] == anViewportGL[2] && anViewport[3] == anViewportGL[3] && anViewport[2] > 0);

    // The driver may not tell; then nothing is written.
    int nKilobytes = -1;
    if (pContext->GetAvailableVideoMemory(&nKilobytes))
        CHECK(nKilobytes > 0);
    else
        CHECK(nKilobytes == -1);
}
