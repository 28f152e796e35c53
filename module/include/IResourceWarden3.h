// IResourceWarden3: IResourceWarden2 with the planar read-back of a render target.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include "IResourceWarden2.h"

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IResourceWarden3, "29D483B4-7008-4AB7-8543-04E2061A652C",
                    0x29D483B4, 0x7008, 0x4AB7, 0x85, 0x43, 0x04, 0xE2, 0x06, 0x1A, 0x65, 0x2C);

struct IResourceWarden3 : public IResourceWarden2
{
    // Slot 19: reads the handle's texture back as four planar channel images (each plane optional)
    // of one byte (PF_BGRA8) or one float (PF_BGRA32F) per value; other codes are refused. With a
    // pixel-pack buffer bound as for DumpTexture, each plane's pointer is taken as an offset into that
    // buffer, and a plane that does not fit it fails the read, with no GL error left behind.
    virtual bool STDMETHODCALLTYPE ReadRenderTargetChannels(IGLContext* pContext, TextureHandle* pHandle, int nWidth,
                                                            int nHeight, int nRowBytes, void* pRed, void* pGreen,
                                                            void* pBlue, void* pAlpha) = 0;
};

#pragma pack(pop)

#endif // __cplusplus
