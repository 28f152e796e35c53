// GLStateCache: the GL state values a context's holder answers reads of without asking GL (the
// sample limit and the blend state), and the index through which the blend setters find them.
#pragma once

#include "Common/OpenGLHelpers/holder/GLStateEntry.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

// An entry is filled by the first read of its name and refreshed by the holder's setters; Reset
// forgets every value, for when something other than the holder may have changed them.
class GLStateCache
{
public:
    static constexpr int kStateEntries = 8;
    static constexpr int kIndexedStates = 7;

    GLStateCache() { Reset(); }

    void Reset();

    // Copies the values of a filled entry; false, copying nothing, for a name without one.
    template <typename Value>
    bool CopyFilled(GLenum name, Value* pValues);
    // The read that reaches GL, with the caller's error bracket around it: a cached name's entry is
    // filled first and, while logging, compared with GL (drift is logged, never repaired); other
    // names are read straight from GL.
    template <typename Value>
    void Read(GLenum name, Value* pValues);

    // What a setter gave GL.
    void StoreInteger(GLenum name, GLint value);
    void StoreBlendColor(const GLfloat (&afColor)[4]);

private:
    // Entry order of the cache.
    static constexpr GLenum s_aCachedStateNames[kStateEntries] = {
        GL_MAX_SAMPLES,   GL_BLEND_COLOR,     GL_BLEND_EQUATION, GL_BLEND_EQUATION_ALPHA,
        GL_BLEND_SRC_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_RGB,  GL_BLEND_DST_ALPHA,
    };
    // Slot order of the index, through which the setters find their entries.
    static constexpr GLenum s_aIndexedStateNames[kIndexedStates] = {
        GL_BLEND_COLOR,     GL_BLEND_EQUATION, GL_BLEND_EQUATION_ALPHA, GL_BLEND_SRC_RGB,
        GL_BLEND_SRC_ALPHA, GL_BLEND_DST_RGB,  GL_BLEND_DST_ALPHA,
    };

    template <size_t N>
    static int PositionOf(const GLenum (&names)[N], GLenum name)
    {
        const GLenum* pFound = std::find(names, names + N, name);
        return pFound == names + N ? -1 : static_cast<int>(pFound - names);
    }
    static int CachedValueCount(GLenum name) { return name == GL_BLEND_COLOR ? 4 : 1; }
    // The entry a setter refreshes; null when the name has none.
    GLStateEntry* IndexedEntry(GLenum name);

    GLStateEntry m_entries[kStateEntries] = {};
    int m_anIndex[kIndexedStates] = {};
};

template <typename Value>
bool GLStateCache::CopyFilled(GLenum name, Value* pValues)
{
    const int nEntry = PositionOf(s_aCachedStateNames, name);
    if (nEntry < 0 || !m_entries[nEntry].Valid<Value>())
        return false;
    const Value* pCached = m_entries[nEntry].Values<Value>();
    std::copy(pCached, pCached + CachedValueCount(name), pValues);
    return true;
}

inline GLStateEntry* GLStateCache::IndexedEntry(GLenum name)
{
    const int nSlot = PositionOf(s_aIndexedStateNames, name);
    const int nEntry = nSlot >= 0 ? m_anIndex[nSlot] : -1;
    return nEntry >= 0 ? &m_entries[nEntry] : nullptr;
}

inline void GLStateCache::StoreInteger(GLenum name, GLint value)
{
    if (GLStateEntry* pEntry = IndexedEntry(name))
    {
        pEntry->anValues[0] = value;
        pEntry->bIntegerValid = true;
    }
}

inline void GLStateCache::StoreBlendColor(const GLfloat (&afColor)[4])
{
    if (GLStateEntry* pEntry = IndexedEntry(GL_BLEND_COLOR))
    {
        std::copy(afColor, afColor + 4, pEntry->afValues);
        pEntry->bFloatValid = true;
    }
}
