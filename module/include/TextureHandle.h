// TextureHandle: a texture handed out by IResourceWarden::CreateTexture with its description and
// valid region, the value the render-target and read-back operations take. 36 bytes: a 32-bit
// pointer, seven 32-bit ints, two bytes, two bytes of padding, whatever the plug-in's packing.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>

#include "IGLTexture2.h"

#pragma pack(push, 4)

struct TextureHandle
{
    IGLTexture2* pTexture; // null in an empty handle
    int nPixelFormat;      // PixelFormatCode of the request
    int nWidth;
    int nHeight;
    int nRegionWidth;      // valid region, used to clip read-backs; the caller may narrow it
    int nRegionHeight;
    int nRegionX;          // left edge
    int nRegionY;          // bottom edge
    BYTE bUserFlag;        // the caller's flag, carried and never read
    BYTE bReserved;        // 0
};
WARDEN_CHECK_SIZE(TextureHandle, 36);

#pragma pack(pop)

#endif // __cplusplus
