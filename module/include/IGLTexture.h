// IGLTexture: a 2D texture the resource manager made or wrapped. Version 2 (IGLTexture2) adds GetId.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte); GLint and GLuint are 32-bit. Operations run on a thread where a context of the
// texture's share group is current.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>
#include <unknwn.h>
#include <GL/gl.h>

#include "PixelFormatCode.h"

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IGLTexture, "2F50E786-7AF8-4ACA-823C-170B18418914",
                    0x2F50E786, 0x7AF8, 0x4ACA, 0x82, 0x3C, 0x17, 0x0B, 0x18, 0x41, 0x89, 0x14);

struct IGLTexture : public IUnknown
{
    // Slots 0-2: QueryInterface answers IUnknown, IGLTexture and IGLTexture2; AddRef and Release
    // return 1 and count nothing (the resource manager owns the texture).

    // Slot 3: uploads the whole texture from pPixels, described by a PixelFormatCode. nRowBytes 0
    // means tightly packed; a negative value means bottom-up rows, pPixels then pointing at the top
    // row. False for an empty texture or a refused code (2, 5, 9 and above, PF_BGRA16 without
    // half-float support).
    virtual bool STDMETHODCALLTYPE SetData(int nPixelFormat, const void* pPixels, int nRowBytes) = 0;

    // Slot 4: GL_NEAREST or GL_LINEAR for minification and magnification; false for anything else.
    // No GL call when the filter is already set.
    virtual bool STDMETHODCALLTYPE SetFilter(GLint filter) = 0;

    // Slot 5: GL_REPEAT or GL_CLAMP_TO_EDGE for S and T; false for anything else. No GL call when the
    // mode is already set.
    virtual bool STDMETHODCALLTYPE SetWrap(GLint mode) = 0;

    // Slots 6-8: the internal format and size.
    virtual GLint STDMETHODCALLTYPE GetFormat() = 0;
    virtual GLint STDMETHODCALLTYPE GetWidth() = 0;
    virtual GLint STDMETHODCALLTYPE GetHeight() = 0;

    // Slot 9: the texture has a GL name and a context.
    virtual bool STDMETHODCALLTYPE IsValid() = 0;
};

#pragma pack(pop)

#endif // __cplusplus
