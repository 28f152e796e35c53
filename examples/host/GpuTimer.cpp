// Timestamps around the effects' passes.
#include "GpuTimer.h"

#include <cstdio>
#include <cstring>

namespace
{
// Times the GPU on a frame's effects with timestamp queries. Begin looks up the entry points once,
// then makes one query more than there are effects; Mark issues them in order; End reads them,
// takes the differences and deletes them. Where Begin returns false the query list is empty, which
// turns Mark and End into no-ops, so a caller may go through the same steps either way.
template <typename Function>
Function Entry(const char* pszName)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(pszName)));
}

// Timer queries are core from GL 3.3, and ARB_timer_query before it.
bool HasTimerQueries()
{
    const char* pszVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int nMajor = 0;
    int nMinor = 0;
    if (pszVersion && std::sscanf(pszVersion, "%d.%d", &nMajor, &nMinor) == 2 &&
        (nMajor > 3 || (nMajor == 3 && nMinor >= 3)))
        return true;
    const char* pszExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char kName[] = "GL_ARB_timer_query";
    // Only a whole name counts: it must start the list or follow a space, and end at a space or
    // the terminator, so a longer name that contains this one is passed over.
    for (const char* p = pszExtensions; p && (p = std::strstr(p, kName)) != nullptr; p += sizeof(kName) - 1)
        if ((p == pszExtensions || p[-1] == ' ') && (p[sizeof(kName) - 1] == ' ' || p[sizeof(kName) - 1] == '\0'))
            return true;
    return false;
}
} // namespace

GpuTimer::GpuTimer()
    : m_bAsked(false), m_bAvailable(false), m_pfnGenQueries(nullptr), m_pfnDeleteQueries(nullptr),
      m_pfnQueryCounter(nullptr), m_pfnGetQueryObjectui64v(nullptr), m_nMarked(0)
{
}

bool GpuTimer::FindEntryPoints()
{
    if (!HasTimerQueries())
        return false;
    m_pfnGenQueries = Entry<PFNGLGENQUERIESPROC>("glGenQueries");
    m_pfnDeleteQueries = Entry<PFNGLDELETEQUERIESPROC>("glDeleteQueries");
    m_pfnQueryCounter = Entry<PFNGLQUERYCOUNTERPROC>("glQueryCounter");
    m_pfnGetQueryObjectui64v = Entry<PFNGLGETQUERYOBJECTUI64VPROC>("glGetQueryObjectui64v");
    const auto pfnGetQueryiv = Entry<PFNGLGETQUERYIVPROC>("glGetQueryiv");
    if (!m_pfnGenQueries || !m_pfnDeleteQueries || !m_pfnQueryCounter || !m_pfnGetQueryObjectui64v || !pfnGetQueryiv)
        return false;
    // A driver may have the entry points and count no bits.
    GLint nBits = 0;
    pfnGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &nBits);
    return nBits > 0;
}

bool GpuTimer::Begin(int nEffects)
{
    if (!m_bAsked)
    {
        m_bAsked = true;
        m_bAvailable = FindEntryPoints();
    }
    m_nMarked = 0;
    if (!m_bAvailable)
        return false;
    m_queries.assign(static_cast<size_t>(nEffects) + 1, 0);
    m_pfnGenQueries(static_cast<GLsizei>(m_queries.size()), m_queries.data());
    return true;
}

void GpuTimer::Mark(int nPoint)
{
    // Points are taken strictly in order, so queries 0 to m_nMarked - 1 have all been issued. End
    // relies on that, as it reads exactly those.
    if (nPoint != m_nMarked || nPoint >= static_cast<int>(m_queries.size()))
        return;
    m_pfnQueryCounter(m_queries[nPoint], GL_TIMESTAMP);
    ++m_nMarked;
}

std::vector<double> GpuTimer::End()
{
    std::vector<double> milliseconds;
    if (m_queries.empty())
        return milliseconds;
    std::vector<GLuint64> stamps(m_nMarked, 0);
    // Asking for GL_QUERY_RESULT waits until the result is there, so calling this before the GPU
    // is done would stall the thread.
    for (int i = 0; i < m_nMarked; ++i)
        m_pfnGetQueryObjectui64v(m_queries[i], GL_QUERY_RESULT, &stamps[i]);
    // The stamps are nanoseconds: 2,500,000 apart gives 2.5 ms. A stamp not later than the one
    // before gives 0 instead of an unsigned wrap.
    for (int i = 1; i < m_nMarked; ++i)
        milliseconds.push_back(stamps[i] > stamps[i - 1] ? static_cast<double>(stamps[i] - stamps[i - 1]) / 1.0e6 : 0.0);
    m_pfnDeleteQueries(static_cast<GLsizei>(m_queries.size()), m_queries.data());
    m_queries.clear();
    m_nMarked = 0;
    return milliseconds;
}
