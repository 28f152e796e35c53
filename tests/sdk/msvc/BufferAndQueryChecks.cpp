// Buffer objects and queries: 64-bit offsets, sizes and results whose high halves must arrive, and
// bool arguments read by their low byte only, as Microsoft's compiler leaves the rest undefined.
#include "MsvcPlugin.h"

namespace
{
const INT64 kBufferBytes = 64;
// Beyond every 32-bit value: dropped to its low half, each would be a valid offset or size.
const INT64 kHighHalf = 0x100000000LL;

// IGLBuffer::Map as its slot is called, with each bool in a full 32-bit stack word.
typedef void*(STDMETHODCALLTYPE* MapWithWords)(IGLBuffer2* pThis, DWORD dwRead, DWORD dwWrite);

MapWithWords MapSlot(IGLBuffer2* pBuffer)
{
    return reinterpret_cast<MapWithWords>((*reinterpret_cast<void***>(pBuffer))[7]);
}

void CheckBuffer(const PluginFixture& fixture)
{
    IResourceWardenExternalContext* pWarden = fixture.pWarden;
    bool bNeedsData = false;
    IGLBuffer2* pBuffer = pWarden->CreateBuffer(fixture.pContext, "msvc.buffer", static_cast<int>(kBufferBytes),
                                                GL_STATIC_DRAW, 0, &bNeedsData);
    if (!CHECK(pBuffer && bNeedsData && pBuffer->IsValid()))
        return;
    CHECK(pBuffer->GetSize() == kBufferBytes && pBuffer->GetUsage() == GL_STATIC_DRAW);

    CHECK(pBuffer->Bind(GL_ARRAY_BUFFER));
    GLint nBound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &nBound);
    CHECK(nBound != 0 && static_cast<GLuint>(nBound) == pBuffer->GetId());

    BYTE abData[16];
    for (int i = 0; i < 16; ++i)
        abData[i] = static_cast<BYTE>(0xC0 + i);
    CHECK(pBuffer->SetSubData(16, 16, abData));
    CHECK(!pBuffer->SetSubData(kHighHalf + 16, 16, abData));
    CHECK(!pBuffer->SetSubData(16, kHighHalf + 16, abData));
    BYTE abBack[16] = {};
    CHECK(pBuffer->GetSubData(16, 16, abBack) && memcmp(abBack, abData, 16) == 0);
    CHECK(!pBuffer->GetSubData(kHighHalf, 16, abBack));

    // Only the low byte of each word is the bool: 0x100 is false, 0xFF01 true.
    CHECK(MapSlot(pBuffer)(pBuffer, 0x100, 0x7F00) == NULL);
    const BYTE* pMapped = static_cast<const BYTE*>(MapSlot(pBuffer)(pBuffer, 0xFF01, 0x200));
    CHECK(pMapped && memcmp(pMapped + 16, abData, 16) == 0);
    CHECK(pBuffer->Unmap());

    CHECK(pBuffer->Unbind());
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &nBound);
    CHECK(nBound == 0);
    CHECK(fixture.pContext->BindBuffer(GL_ARRAY_BUFFER, pBuffer));
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &nBound);
    CHECK(static_cast<GLuint>(nBound) == pBuffer->GetId());
    CHECK(!fixture.pContext->BindBuffer(GL_TEXTURE_2D, pBuffer));
    CHECK(fixture.pContext->BindBuffer(GL_ARRAY_BUFFER, NULL));
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &nBound);
    CHECK(nBound == 0);
    CHECK(pWarden->ReleaseBuffer(pBuffer));
    IGLBuffer2* pAgain = pWarden->CreateBuffer(fixture.pContext, "msvc.buffer", static_cast<int>(kBufferBytes),
                                               GL_STATIC_DRAW, 0, &bNeedsData);
    CHECK(pAgain == pBuffer && !bNeedsData);
    CHECK(pWarden->ReleaseBuffer(pAgain));
}

void CheckQuery(const PluginFixture& fixture)
{
    const int nWidth = 16;
    const int nHeight = 8;
    IResourceWardenExternalContext* pWarden = fixture.pWarden;
    if (!DriverNames("GL_ARB_occlusion_query"))
    {
        CHECK(pWarden->CreateQueryObject(fixture.pContext, "msvc.query", NULL) == NULL);
        return;
    }
    bool bNeedsData = false;
    IGLQueryObject* pQuery = pWarden->CreateQueryObject(fixture.pContext, "msvc.query", &bNeedsData);
    TextureHandle target = pWarden->CreateTexture(fixture.pContext, "", nWidth, nHeight, PF_BGRA8, NULL, 0, 0, NULL);
    if (!CHECK(pQuery && bNeedsData && pQuery->IsValid() && target.pTexture))
        return;

    // Both halves of the 64-bit result are written: -1 before any Begin.
    INT64 nSamples = 0;
    CHECK(pQuery->GetResult(&nSamples, true) && nSamples == -1);

    CHECK(pWarden->SetRenderTarget(fixture.pContext, &target, 0, false, false));
    glViewport(0, 0, nWidth, nHeight);
    CHECK(pQuery->Begin(GL_SAMPLES_PASSED));
    glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
    CHECK(pQuery->End() && !pQuery->End());
    nSamples = 0x7777777777777777LL;
    CHECK(pQuery->GetResult(&nSamples, true) && nSamples == nWidth * nHeight);
    CHECK(pWarden->SetRenderTarget(fixture.pContext, NULL, 0, false, false));

    CHECK(pWarden->ReleaseQueryObject(pQuery));
    pWarden->ReleaseTexture(&target);
}
} // namespace

void CheckBufferAndQuerySlots(const PluginFixture& fixture)
{
    CheckBuffer(fixture);
    CheckQuery(fixture);
}
