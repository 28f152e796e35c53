// GLStateCache: the reads that reach GL, with the drift check that runs while logging is on, and the
// reset that rebuilds the setters' index.
#include "Common/OpenGLHelpers/holder/GLStateCache.h"

#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <cmath>

namespace
{
// Relative difference from which a cached float no longer matches GL.
constexpr float kFloatDriftTolerance = 0.0001f;

// The GL read and the drift test of the integer and the float half of a state entry.
template <typename Value>
struct StateCopy;

template <>
struct StateCopy<GLint>
{
    static constexpr const char* kScope = "GLContextHolder::GetIntegerv";
    static void Read(GLenum name, GLint* pValues) { glGetIntegerv(name, pValues); }
    static void ReportDrift(const LogScope& scope, GLint nGL, GLint nCached)
    {
        if (nGL != nCached)
            LOG_MESSAGE(scope, LOG_WARNING,
                        "ERROR: (%d) == (%d) // This is really bad news. It means that GL state was changed and we "
                        "didn't catch this moment.",
                        nGL, nCached);
    }
};

template <>
struct StateCopy<GLfloat>
{
    static constexpr const char* kScope = "GLContextHolder::GetFloatv";
    static void Read(GLenum name, GLfloat* pValues) { glGetFloatv(name, pValues); }
    static void ReportDrift(const LogScope& scope, GLfloat fGL, GLfloat fCached)
    {
        const float fRelative = std::fabs(fGL - fCached) / (std::fabs(fGL) + std::fabs(fCached) + 1.0f);
        // Written as "not below" so that a NaN on either side counts as drift.
        if (!(fRelative < kFloatDriftTolerance))
            LOG_MESSAGE(scope, LOG_WARNING,
                        "ERROR: This is really bad news. It means that GL state was changed and we didn't catch "
                        "this moment.");
    }
};
} // namespace

void GLStateCache::Reset()
{
    for (GLStateEntry& entry : m_entries)
        entry.bIntegerValid = entry.bFloatValid = false;
    std::fill(m_anIndex, m_anIndex + kIndexedStates, -1);
    for (int nEntry = 0; nEntry < kStateEntries; ++nEntry)
    {
        const int nSlot = PositionOf(s_aIndexedStateNames, s_aCachedStateNames[nEntry]);
        if (nSlot >= 0)
            m_anIndex[nSlot] = nEntry;
    }
}

template <typename Value>
void GLStateCache::Read(GLenum name, Value* pValues)
{
    typedef StateCopy<Value> Copy;
    const int nEntry = PositionOf(s_aCachedStateNames, name);
    if (nEntry < 0)
    {
        Copy::Read(name, pValues);
        return;
    }
    GLStateEntry& entry = m_entries[nEntry];
    Value* pCached = entry.Values<Value>();
    if (!entry.Valid<Value>())
    {
        Copy::Read(name, pCached);
        entry.Valid<Value>() = true;
    }
    const int nCount = CachedValueCount(name);
    if (g_bDynamicLog)
    {
        LogScope scope(Copy::kScope);
        Value aGL[4] = {};
        Copy::Read(name, aGL);
        for (int i = 0; i < nCount; ++i)
            Copy::ReportDrift(scope, aGL[i], pCached[i]);
    }
    std::copy(pCached, pCached + nCount, pValues);
}

template void GLStateCache::Read<GLint>(GLenum name, GLint* pValues);
template void GLStateCache::Read<GLfloat>(GLenum name, GLfloat* pValues);
