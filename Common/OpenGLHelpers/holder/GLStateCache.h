// GLStateCache: the GL state values a context's holder answers reads of without asking GL (the
// sample limit and the blend state), the blend setters that refresh them, and the index through which
// those setters find them.
#pragma once

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"
#include "Common/OpenGLHelpers/holder/GLStateEntry.h"

#include <algorithm>

// An entry is filled by the first read of its name and refreshed by the setters, which always reach
// GL: the cache only spares the reads. Reset forgets every value, for when something other than the
// holder may have changed them. The holder answers for the context's validity and the error bracket.
class GLStateCache
{
public:
    static constexpr int kStateEntries = 8;
    static constexpr int kIndexedStates = 7;

    // gl: the extension table of the cache's context, through which the setters reach GL.
    explicit GLStateCache(const ARBHelper& gl) : m_gl(gl) { Reset(); }

    GLStateCache(const GLStateCache&) = delete;
    GLStateCache& operator=(const GLStateCache&) = delete;

    void Reset();

    // Copies the values of a filled entry; false, copying nothing, for a name without one.
    template <typename Value>
    bool CopyFilled(GLenum name, Value* pValues);
    // The read that reaches GL, with the caller's error bracket around it: a cached name's entry is
    // filled first and, while logging, compared with GL (drift is logged, never repaired); other
    // names are read straight from GL.
    template <typename Value>
    void Read(GLenum name, Value* pValues);

    // The colour is clamped to [0, 1], as GL stores it.
    void SetBlendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void SetBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha);
    void SetBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);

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
    static GLfloat Clamp01(GLfloat fValue) { return fValue < 0.0f ? 0.0f : (fValue > 1.0f ? 1.0f : fValue); }
    // The entry a setter refreshes; null when the name has none.
    GLStateEntry* IndexedEntry(GLenum name);
    void StoreInteger(GLenum name, GLint value);

    const ARBHelper& m_gl;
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

inline void GLStateCache::SetBlendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    const GLfloat afColor[4] = {Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(a)};
    m_gl.glBlendColorEXT(afColor[0], afColor[1], afColor[2], afColor[3]);
    if (GLStateEntry* pEntry = IndexedEntry(GL_BLEND_COLOR))
    {
        std::copy(afColor, afColor + 4, pEntry->afValues);
        pEntry->bFloatValid = true;
    }
}

inline void GLStateCache::SetBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha)
{
    m_gl.glBlendEquationSeparateEXT(modeRGB, modeAlpha);
    StoreInteger(GL_BLEND_EQUATION, static_cast<GLint>(modeRGB));
    StoreInteger(GL_BLEND_EQUATION_ALPHA, static_cast<GLint>(modeAlpha));
}

inline void GLStateCache::SetBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha)
{
    m_gl.glBlendFuncSeparateEXT(srcRGB, dstRGB, srcAlpha, dstAlpha);
    StoreInteger(GL_BLEND_SRC_RGB, static_cast<GLint>(srcRGB));
    StoreInteger(GL_BLEND_SRC_ALPHA, static_cast<GLint>(srcAlpha));
    StoreInteger(GL_BLEND_DST_RGB, static_cast<GLint>(dstRGB));
    StoreInteger(GL_BLEND_DST_ALPHA, static_cast<GLint>(dstAlpha));
}
