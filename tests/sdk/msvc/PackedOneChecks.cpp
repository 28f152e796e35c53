// Built with /Zp1, as a plug-in whose own structs are packed to one byte: the library's value types
// keep their layout, and its writes stay inside them.
#include "MsvcPlugin.h"

namespace
{
// The filler is not zero, so a stray write of zeros past a value shows up as clearly as any other.
// A stray byte that happened to be 0xA5 would go unnoticed.
const BYTE kGuard = 0xA5;

template <typename Value>
struct Guarded
{
    // The value has to come first: under one-byte packing the guard bytes then begin at the first
    // byte past it, with no padding to hide an overrun.
    Value value;
    BYTE abAfter[8];

    void Fill() { memset(this, kGuard, sizeof(*this)); }

    bool AfterIsUntouched() const
    {
        for (size_t i = 0; i < sizeof(abAfter); ++i)
            if (abAfter[i] != kGuard)
                return false;
        return true;
    }
};
static_assert(sizeof(Guarded<TextureHandle>) == 36 + 8, "this file is built with /Zp1");

void CheckHandle(const PluginFixture& fixture)
{
    IResourceWardenExternalContext* pWarden = fixture.pWarden;
    const DWORD adwPixels[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    Guarded<TextureHandle> handle;
    // Filling covers the handle itself too. Its fields start as 0xA5 bytes, so the zeros expected
    // of nRegionY and bReserved below must have been written by the call.
    handle.Fill();
    CHECK(pWarden->CreateTexture(&handle.value, fixture.pContext, "msvc.packed", 2, 2, PF_BGRA8, adwPixels, 0, 3,
                                 NULL) == &handle.value);
    CHECK(handle.AfterIsUntouched());
    CHECK(handle.value.pTexture && handle.value.nWidth == 2 && handle.value.nHeight == 2 &&
          handle.value.nRegionY == 0 && handle.value.bUserFlag == 3 && handle.value.bReserved == 0);

    Guarded<DWORD[4]> back;
    back.Fill();
    // Two pixels of 4 bytes give the row length of 8, and two rows give 16 bytes, exactly the size
    // of DWORD[4]. One byte more would land in the guard.
    CHECK(pWarden->DumpTexture(fixture.pContext, &handle.value, 2, 2, 8, back.value));
    CHECK(memcmp(back.value, adwPixels, sizeof(adwPixels)) == 0 && back.AfterIsUntouched());
    CHECK(pWarden->SetRenderTarget(fixture.pContext, &handle.value, 0, false, true));
    CHECK(pWarden->SetRenderTarget(fixture.pContext, NULL, 0, false, false));
    pWarden->ReleaseTexture(&handle.value);
    CHECK(handle.value.pTexture == NULL && handle.AfterIsUntouched());
}

void CheckUniformInfos(const PluginFixture& fixture)
{
    static const char kFragment[] = "uniform vec4 tint; void main() { gl_FragColor = tint; }";
    IGLShader* pShader = fixture.pWarden->CreateShader(fixture.pContext, kPlainVertex, kFragment, NULL, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0);
    if (!CHECK(pShader))
        return;
    // The shader has one uniform, tint, so an array of one leaves no spare element: a
    // GLUniformInfo written larger than the plug-in's own would reach the guard.
    Guarded<GLUniformInfo[1]> infos;
    infos.Fill();
    CHECK(pShader->GetUniforms(infos.value) == 1 && lstrcmpA(infos.value[0].szName, "tint") == 0 &&
          infos.value[0].nType == GL_FLOAT_VEC4);
    CHECK(infos.AfterIsUntouched());
    CHECK(fixture.pWarden->ReleaseShader(pShader));
}
} // namespace

void CheckUnderPackingOne(const PluginFixture& fixture)
{
    CheckHandle(fixture);
    CheckUniformInfos(fixture);
}
