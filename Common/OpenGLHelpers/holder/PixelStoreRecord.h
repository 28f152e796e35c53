// PixelStoreRecord: the pack half of a context's client pixel-store state as the library left it, so
// that a read-back sets what it needs without asking GL what is there.
#pragma once

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"

// What the record assumes: while it knows the values, nothing but the library changes the pack state of
// its context, as for every binding the holder records. It knows them on a context the manager made from
// the first read-back there (read from GL once), and on a host's context from SaveHostState, which
// leaves GL's defaults, to RestoreHostState, which gives the host its own back. A plug-in that sets pack
// state with glPixelStorei itself on a context where the record knows the values must put them back
// before the library's next read-back, or that read-back runs with them: rows skipped or widened would
// land outside the caller's memory. While logging is on every read-back compares the record with GL,
// logs each difference and reads with GL's values (the record keeps its own, as the holder's do).
class PixelStoreRecord
{
public:
    // Alignment, row length, skip rows, skip pixels, swap bytes, LSB first: the order of PixelStoreGuard.
    static constexpr int kParameters = 6;
    using Values = GLint[kParameters];

    // Unknown until the first read-back or SaveHostState.
    PixelStoreRecord() = default;

    // Null while unknown.
    const GLint* Known() const { return m_bKnown ? m_anValues : nullptr; }
    void Know(const Values& anValues);
    // GL's initial values, which SaveHostState leaves for the plug-in.
    void KnowDefaults();
    // From RestoreHostState on, the host's own values are in place, which the library does not know.
    void Forget() { m_bKnown = false; }

private:
    bool m_bKnown = false;
    Values m_anValues = {};
};
