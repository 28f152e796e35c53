// The pixel-store parameters of one transfer, set only where the values in place do not serve it and
// put back after.
#include "Common/OpenGLHelpers/holder/PixelStoreGuard.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/CallerRows.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <algorithm>

namespace
{
const GLenum kPackNames[] = {GL_PACK_ALIGNMENT,   GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                             GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST};
const GLenum kUnpackNames[] = {GL_UNPACK_ALIGNMENT,   GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                               GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST};
enum Parameter
{
    ALIGNMENT,
    ROW_LENGTH,
};

// A value GL does not give keeps the one passed in.
void ReadPackValues(PixelStoreRecord::Values& anValues)
{
    for (int i = 0; i < PixelStoreRecord::kParameters; ++i)
        glGetIntegerv(kPackNames[i], &anValues[i]);
}

// While logging, GL's values are the ones in place, and each that the record does not hold is logged.
void CheckRecord(const GLint* pnRecord, PixelStoreRecord::Values& anInPlace)
{
    LogScope scope("PixelStoreGuard::CheckRecord");
    ReadPackValues(anInPlace);
    for (int i = 0; i < PixelStoreRecord::kParameters; ++i)
        if (anInPlace[i] != pnRecord[i])
            LOG_MESSAGE(scope, LOG_ERROR, "ERROR! Pack state 0x%04x mismatch: GL has %d, our record %d", kPackNames[i],
                        anInPlace[i], pnRecord[i]);
}

// The record's values where it knows them; GL's otherwise, which the record of a context the manager
// made keeps from then on. A host's context is the host's again between its uses.
void FindPackValues(GLContextHolder& holder, PixelStoreRecord::Values& anInPlace)
{
    PixelStoreRecord& record = holder.PackStore();
    if (const GLint* pnKnown = record.Known())
    {
        std::copy(pnKnown, pnKnown + PixelStoreRecord::kParameters, anInPlace);
        if (g_bDynamicLog)
            CheckRecord(pnKnown, anInPlace);
        return;
    }
    ReadPackValues(anInPlace);
    if (!holder.IsExternal())
        record.Know(anInPlace);
}

// GL pads each row to the alignment, so one that divides the row bytes pads nothing; a row length of 0
// means rows as wide as the transfer.
bool ServesRows(int nParameter, GLint nValue, GLint nWanted, const CallerRows& rows)
{
    switch (nParameter)
    {
    case ALIGNMENT:
        return nValue > 0 && rows.Stride() % nValue == 0;
    case ROW_LENGTH:
        return nValue == nWanted || (nValue == 0 && rows.RowLength() == 0);
    default:
        return nValue == nWanted;
    }
}
} // namespace

PixelStoreGuard::PixelStoreGuard(Direction direction, GLint nAlignment, GLint nRowLength)
{
    const GLenum* pNames = direction == PACK ? kPackNames : kUnpackNames;
    // Alignment, row length, skip rows, skip pixels, swap bytes, LSB first.
    const Values anWanted = {nAlignment, nRowLength, 0, 0, GL_FALSE, GL_FALSE};
    for (int i = 0; i < kParameters; ++i)
    {
        GLint nInPlace = anWanted[i];
        glGetIntegerv(pNames[i], &nInPlace);
        Take(i, pNames[i], nInPlace, anWanted[i], nInPlace == anWanted[i]);
    }
}

PixelStoreGuard::PixelStoreGuard(GLContextHolder& holder, const CallerRows& rows)
{
    const Values anWanted = {1, rows.PixelsPerRow(), 0, 0, GL_FALSE, GL_FALSE};
    Values anInPlace;
    std::copy(anWanted, anWanted + kParameters, anInPlace);
    FindPackValues(holder, anInPlace);
    for (int i = 0; i < kParameters; ++i)
        Take(i, kPackNames[i], anInPlace[i], anWanted[i], ServesRows(i, anInPlace[i], anWanted[i], rows));
}

PixelStoreGuard::~PixelStoreGuard()
{
    for (int i = 0; i < kParameters; ++i)
        if (m_abChanged[i])
            glPixelStorei(m_aNames[i], m_anSaved[i]);
}

void PixelStoreGuard::Take(int nParameter, GLenum name, GLint nInPlace, GLint nWanted, bool bServes)
{
    m_aNames[nParameter] = name;
    m_anSaved[nParameter] = nInPlace;
    m_abChanged[nParameter] = !bServes;
    if (!bServes)
        glPixelStorei(name, nWanted);
}
