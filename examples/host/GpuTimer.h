// The GPU's time on each effect's pass of a frame: timestamps the driver takes (ARB_timer_query's
// glQueryCounter) before the first effect's call and after each, read once the frame's read-back has
// waited for the GPU anyway. Timestamps rather than an elapsed-time query around each call, since
// only one of those runs at a time on a context and an effect may want its own. Every call comes
// from the clip's thread with the frame's context current.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

class GpuTimer
{
public:
    GpuTimer();

    // A frame of nEffects begins: false, and no timestamps taken, where the driver has no timer queries
    // (asked once, of the clip's first frame: its frames are all on contexts of one driver).
    bool Begin(int nEffects);

    // Timestamp nPoint: 0 before the first effect, i after effect i - 1 returned.
    void Mark(int nPoint);

    // Per effect, the GPU's milliseconds between its two timestamps; an effect that did not return
    // has none. Ends the frame's timing and deletes its queries.
    std::vector<double> End();

    bool IsAvailable() const { return m_bAvailable; }

private:
    bool FindEntryPoints();

    bool m_bAsked;
    bool m_bAvailable;
    PFNGLGENQUERIESPROC m_pfnGenQueries;
    PFNGLDELETEQUERIESPROC m_pfnDeleteQueries;
    PFNGLQUERYCOUNTERPROC m_pfnQueryCounter;
    PFNGLGETQUERYOBJECTUI64VPROC m_pfnGetQueryObjectui64v;
    std::vector<GLuint> m_queries;
    int m_nMarked;
};
