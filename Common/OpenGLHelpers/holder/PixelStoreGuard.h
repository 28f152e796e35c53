// PixelStoreGuard: the client pixel-store state one transfer between GL and caller memory needs, set
// for the life of a block and put back exactly as the host left it. glPushAttrib does not cover the
// client state, and a host may have set any of it: a row length, skipped rows or pixels, swapped
// bytes or an alignment would make GL read or write outside the caller's rows.
#pragma once

#include "Common/OpenGLHelpers/holder/PixelStoreRecord.h"

class CallerRows;
class GLContextHolder;

class PixelStoreGuard
{
public:
    enum Direction
    {
        PACK,   // glReadPixels into caller memory
        UNPACK, // glTex(Sub)Image from caller memory
    };

    // Rows of nRowLength pixels (0: the width of the transfer) aligned to nAlignment bytes, nothing
    // skipped or swapped, with the values in place read from GL. A transfer from or to caller memory
    // wants alignment 1; GL's defaults are alignment 4 and row length 0.
    PixelStoreGuard(Direction direction, GLint nAlignment, GLint nRowLength);

    // A read into the caller's rows on the holder's context, which must be current. The values in
    // place are the holder's pack record where it knows them (see PixelStoreRecord for what it
    // assumes), else GL's, which the record of a context the manager made then keeps. Only what does
    // not already serve the rows is set: any alignment that divides the row bytes serves, and a row
    // length of 0 too when the rows are as wide as the read; nothing may be skipped or swapped.
    PixelStoreGuard(GLContextHolder& holder, const CallerRows& rows);
    ~PixelStoreGuard();

    PixelStoreGuard(const PixelStoreGuard&) = delete;
    PixelStoreGuard& operator=(const PixelStoreGuard&) = delete;

private:
    static const int kParameters = PixelStoreRecord::kParameters;
    using Values = PixelStoreRecord::Values;

    // Notes the value in place of parameter nParameter, to put back, and sets nWanted unless it serves.
    void Take(int nParameter, GLenum name, GLint nInPlace, GLint nWanted, bool bServes);

    GLenum m_aNames[kParameters];
    GLint m_anSaved[kParameters];
    bool m_abChanged[kParameters];
};
