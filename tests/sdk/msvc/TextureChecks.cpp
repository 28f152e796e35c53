// Textures through TextureHandle: CreateTexture's hidden result pointer, the handle's fields, the
// bools of SetRenderTarget and the read-backs, each against pixels GL holds or draws.
#include "MsvcPlugin.h"

namespace
{
// Width and height differ, so a call that swaps them fails the checks. A row is 8 pixels or 32
// bytes, and the whole image 32 pixels.
const int kWidth = 8;
const int kHeight = 4;
const int kPixels = kWidth * kHeight;
// BGRA bytes as one little-endian word: 0xAARRGGBB.
const DWORD kOpaqueRed = 0xFFFF0000u;
const DWORD kOpaqueGreen = 0xFF00FF00u;

// It reads exactly kPixels entries, so the buffer must hold a full 8x4 image with no gaps between
// rows.
bool AllPixelsAre(const DWORD* pPixels, DWORD dwPixel)
{
    for (int i = 0; i < kPixels; ++i)
        if (pPixels[i] != dwPixel)
            return false;
    return true;
}

bool AllBytesAre(const BYTE* pBytes, BYTE nByte)
{
    for (int i = 0; i < kPixels; ++i)
        if (pBytes[i] != nByte)
            return false;
    return true;
}

// The clear reaches whatever is bound for drawing, so the target must be bound first. Blue is 0
// and alpha 1: (1, 0) gives kOpaqueRed and (0, 1) gives kOpaqueGreen.
void ClearTo(float fRed, float fGreen)
{
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(fRed, fGreen, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void CheckUploadAndReadBack(const PluginFixture& fixture)
{
    IResourceWardenExternalContext* pWarden = fixture.pWarden;
    DWORD adwPixels[kPixels];
    // Each pixel is different, so a misplaced row or column is found. The last one is 31 *
    // 0x010203 = 0x1F3E5D, stored as 0x801F3E5D; no channel goes above 0x5D, so nothing carries
    // into its neighbour.
    for (int i = 0; i < kPixels; ++i)
        adwPixels[i] = 0x80000000u | static_cast<DWORD>(i * 0x010203);
    // It starts as the opposite of what the first request must report, so the true checked below
    // has to come from the call. That true in turn makes the false of the second request
    // meaningful.
    bool bNeedsData = false;
    TextureHandle source =
        pWarden->CreateTexture(fixture.pContext, "msvc.source", kWidth, kHeight, PF_BGRA8, adwPixels, 0, 7, &bNeedsData);
    IGLTexture2* pTexture = source.pTexture;
    if (!CHECK(pTexture && bNeedsData))
        return;
    CHECK(source.nPixelFormat == PF_BGRA8 && source.nWidth == kWidth && source.nHeight == kHeight);
    CHECK(source.nRegionWidth == kWidth && source.nRegionHeight == kHeight && source.nRegionX == 0 &&
          source.nRegionY == 0 && source.bUserFlag == 7 && source.bReserved == 0);
    CHECK(pTexture->IsValid() && pTexture->GetId() != 0 && pTexture->GetWidth() == kWidth &&
          pTexture->GetHeight() == kHeight);

    DWORD adwBack[kPixels] = {};
    CHECK(pWarden->DumpTexture(fixture.pContext, &source, kWidth, kHeight, kWidth * 4, adwBack));
    CHECK(memcmp(adwBack, adwPixels, sizeof(adwPixels)) == 0);

    // The setters answer false for a mode they do not accept, here the mipmap filter and the
    // mirrored wrap.
    CHECK(pTexture->SetFilter(GL_LINEAR) && !pTexture->SetFilter(GL_LINEAR_MIPMAP_LINEAR));
    CHECK(pTexture->SetWrap(GL_CLAMP_TO_EDGE) && !pTexture->SetWrap(GL_MIRRORED_REPEAT));
    DWORD adwGreen[kPixels];
    for (int i = 0; i < kPixels; ++i)
        adwGreen[i] = kOpaqueGreen;
    CHECK(pTexture->SetData(PF_BGRA8, adwGreen, 0) && !pTexture->SetData(2, adwGreen, 0));
    // The buffer still holds the first image, so finding green throughout shows that both SetData
    // and this second read took effect.
    CHECK(pWarden->DumpTexture(fixture.pContext, &source, kWidth, kHeight, kWidth * 4, adwBack));
    CHECK(AllPixelsAre(adwBack, kOpaqueGreen));

    // The release clears the pointer in the handle, which is why pTexture was copied out earlier.
    // After this line the copy serves only for comparing addresses.
    pWarden->ReleaseTexture(&source);
    CHECK(source.pTexture == NULL);
    // Given back under its name, the same texture serves the next request with its content kept.
    TextureHandle again =
        pWarden->CreateTexture(fixture.pContext, "msvc.source", kWidth, kHeight, PF_BGRA8, NULL, 0, 0, &bNeedsData);
    CHECK(again.pTexture == pTexture && !bNeedsData);
    pWarden->ReleaseTexture(&again);
}

void CheckRenderTargets(const PluginFixture& fixture)
{
    IResourceWardenExternalContext* pWarden = fixture.pWarden;
    IGLContext* pContext = fixture.pContext;
    TextureHandle target = pWarden->CreateTexture(pContext, "", kWidth, kHeight, PF_BGRA8, NULL, 0, 0, NULL);
    if (!CHECK(target.pTexture))
        return;

    // bRead false leaves the target off the read binding; true binds it there too.
    GLint nDraw = 0;
    GLint nRead = 0;
    CHECK(pWarden->SetRenderTarget(pContext, &target, 0, false, false));
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &nDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &nRead);
    CHECK(nDraw != 0 && nRead != nDraw);
    // Binding again with bRead true is needed for glReadPixels below, which takes its pixels from
    // the read binding and not from the draw binding.
    CHECK(pWarden->SetRenderTarget(pContext, &target, 0, false, true));
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &nRead);
    CHECK(nRead == nDraw);
    ClearTo(1.0f, 0.0f);
    DWORD dwPixel = 0;
    glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &dwPixel);
    CHECK(dwPixel == kOpaqueRed);
    CHECK(pWarden->SetRenderTarget(pContext, NULL, 0, false, false));
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &nDraw);
    CHECK(nDraw == 0);

    DWORD adwBack[kPixels] = {};
    CHECK(pWarden->DumpTexture(pContext, &target, kWidth, kHeight, kWidth * 4, adwBack));
    CHECK(AllPixelsAre(adwBack, kOpaqueRed));
    // Each channel goes to a plane of its own with one byte per pixel, so the row length passed is
    // kWidth, 8, and not the 32 of the packed read.
    BYTE abRed[kPixels], abGreen[kPixels], abBlue[kPixels], abAlpha[kPixels];
    CHECK(pWarden->ReadRenderTargetChannels(pContext, &target, kWidth, kHeight, kWidth, abRed, abGreen, abBlue, abAlpha));
    CHECK(AllBytesAre(abRed, 255) && AllBytesAre(abGreen, 0) && AllBytesAre(abBlue, 0) && AllBytesAre(abAlpha, 255));

    // Four samples and a depth buffer, resolved into the texture.
    GLint nMaxSamples = 0;
    CHECK(pContext->GetIntegerv(GL_MAX_SAMPLES, &nMaxSamples, 0));
    if (nMaxSamples >= 4 && DriverNames("GL_EXT_framebuffer_multisample"))
    {
        CHECK(pWarden->SetRenderTarget(pContext, &target, 4, true, false));
        GLint nSamples = 0;
        glGetIntegerv(GL_SAMPLES, &nSamples);
        CHECK(nSamples == 4);
        // The texture still holds red from the first clear. Clearing the samples to green means
        // that green in the final read can only have come through DumpMultisampledRT.
        ClearTo(0.0f, 1.0f);
        CHECK(pWarden->DumpMultisampledRT(pContext, &target));
        CHECK(pWarden->SetRenderTarget(pContext, NULL, 0, false, false));
        CHECK(pWarden->DumpTexture(pContext, &target, kWidth, kHeight, kWidth * 4, adwBack));
        CHECK(AllPixelsAre(adwBack, kOpaqueGreen));
    }
    pWarden->ReleaseTexture(&target);
    CHECK(target.pTexture == NULL);
}
} // namespace

void CheckTextureSlots(const PluginFixture& fixture)
{
    CheckUploadAndReadBack(fixture);
    CheckRenderTargets(fixture);
}
