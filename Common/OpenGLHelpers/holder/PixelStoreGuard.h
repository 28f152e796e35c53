// PixelStoreGuard: the client pixel-store state one transfer between GL and caller memory needs, set
// for the life of a block and put back exactly as the host left it. glPushAttrib does not cover the
// client state, and a host may have set any of it: a row length, skipped rows or pixels, swapped
// bytes or an alignment would make GL read or write outside the caller's rows.
#pragma once

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"

class PixelStoreGuard
{
public:
    enum Direction
    {
        PACK,   // glReadPixels into caller memory
        UNPACK, // glTex(Sub)Image from caller memory
    };

    // Rows of nRowLength pixels (0: the width of the transfer) aligned to nAlignment bytes, nothing
    // skipped or swapped. A transfer from or to caller memory wants alignment 1; GL's defaults are
    // alignment 4 and row length 0.
    PixelStoreGuard(Direction direction, GLint nAlignment, GLint nRowLength);
    ~PixelStoreGuard();

    PixelStoreGuard(const PixelStoreGuard&) = delete;
    PixelStoreGuard& operator=(const PixelStoreGuard&) = delete;

private:
    static const int kParameters = 6;

    GLenum m_aNames[kParameters];
    GLint m_anSaved[kParameters];
    bool m_abChanged[kParameters];
};
