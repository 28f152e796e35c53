// GLContextHolder's binding-state cache: cached state reads, blend setters, texture stages,
// framebuffers, buffers, the current program and running queries, with the drift checks that run
// while logging is on.
#include "Common/OpenGLHelpers/GLContextHelpers.h"

#include "Common/OpenGLHelpers/GLBuffer.h"
#include "Common/OpenGLHelpers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/GLQueryObject.h"
#include "Common/OpenGLHelpers/GLShader.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <algorithm>
#include <cmath>

namespace
{
// Entry order of the state cache.
constexpr GLenum kCachedStateNames[GLContextHolder::kStateEntries] = {
    GL_MAX_SAMPLES,    GL_BLEND_COLOR,     GL_BLEND_EQUATION, GL_BLEND_EQUATION_ALPHA,
    GL_BLEND_SRC_RGB,  GL_BLEND_SRC_ALPHA, GL_BLEND_DST_RGB,  GL_BLEND_DST_ALPHA,
};
// Slot order of the state index, through which the setters find their entries.
constexpr GLenum kIndexedStateNames[GLContextHolder::kIndexedStates] = {
    GL_BLEND_COLOR,   GL_BLEND_EQUATION, GL_BLEND_EQUATION_ALPHA, GL_BLEND_SRC_RGB,
    GL_BLEND_SRC_ALPHA, GL_BLEND_DST_RGB, GL_BLEND_DST_ALPHA,
};

// Relative difference from which a cached float no longer matches GL.
constexpr float kFloatDriftTolerance = 0.0001f;

constexpr char kFramebufferMismatch[] = "ERROR! FBO mismatch binded buffer %d, our buffer %d";
constexpr char kDrawFramebufferMismatch[] = "ERROR! DRAW FBO mismatch binded buffer %d, our buffer %d";
constexpr char kReadFramebufferMismatch[] = "ERROR! READ FBO mismatch binded buffer %d, our buffer %d";

// Answers -1 for a name the table lacks. The two tables number the same state differently:
// GL_BLEND_EQUATION is 2 in kCachedStateNames but 1 in kIndexedStateNames, so a position from one
// must not index the other.
template <size_t N>
int PositionOf(const GLenum (&names)[N], GLenum name)
{
    const GLenum* pFound = std::find(names, names + N, name);
    return pFound == names + N ? -1 : static_cast<int>(pFound - names);
}

// Sets how many values CachedGet compares and copies out: four for the blend colour, one for the
// other cached names, zero for a name outside the cache.
int GetStateValueCount(GLenum name)
{
    if (name == GL_BLEND_COLOR)
        return 4;
    return PositionOf(kCachedStateNames, name) >= 0 ? 1 : 0;
}

// A null wrapper stands for GL name 0.
GLuint NameOf(const GLResource* pResource)
{
    return pResource ? pResource->m_nId : 0;
}

GLint ReadBinding(GLenum binding)
{
    // Starts at 0 because a failed glGetIntegerv leaves its output untouched.
    GLint nBound = 0;
    glGetIntegerv(binding, &nBound);
    return nBound;
}

// Only logs: neither the record nor the GL binding is corrected. GL hands names out as signed
// integers here, hence the cast before comparing.
void ReportFramebufferDrift(const LogScope& scope, GLint nBound, GLuint name, const char* pszFormat)
{
    if (static_cast<GLuint>(nBound) != name)
        LOG_MESSAGE(scope, LOG_ERROR, pszFormat, nBound, name);
}

// The integer and float halves of a state entry, each with its GL read and its drift test.
template <typename Value>
struct StateCopy;

// Each half has its own valid flag, so a value read as an integer never vouches for the float
// copy. Integers must match exactly.
template <>
struct StateCopy<GLint>
{
    static constexpr const char* kScope = "GLContextHolder::GetIntegerv";
    static void Read(GLenum name, GLint* pValues) { glGetIntegerv(name, pValues); }
    static bool& Valid(GLStateEntry& entry) { return entry.bIntegerValid; }
    static GLint* Values(GLStateEntry& entry) { return entry.anValues; }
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
    static bool& Valid(GLStateEntry& entry) { return entry.bFloatValid; }
    static GLfloat* Values(GLStateEntry& entry) { return entry.afValues; }
    static void ReportDrift(const LogScope& scope, GLfloat fGL, GLfloat fCached)
    {
        // The 1 in the divisor prevents a division by zero and makes the test nearly absolute for
        // small values. With 0.5 and 0.5001 the result is about 0.00005, which passes; with 0.5
        // and 0.501 it is about 0.0005, which is reported.
        const float fRelative = std::fabs(fGL - fCached) / (std::fabs(fGL) + std::fabs(fCached) + 1.0f);
        // Written as "not below" so that a NaN on either side counts as drift.
        if (!(fRelative < kFloatDriftTolerance))
            LOG_MESSAGE(scope, LOG_WARNING,
                        "ERROR: This is really bad news. It means that GL state was changed and we didn't catch "
                        "this moment.");
    }
};

float Clamp01(float fValue)
{
    // A NaN fails both comparisons and comes back unchanged.
    return fValue < 0.0f ? 0.0f : (fValue > 1.0f ? 1.0f : fValue);
}

// Makes no GL call: deleting an object that is bound in the current context makes GL fall back to
// name 0 by itself, and a null record stands for that name.
template <typename T>
void DropBinding(T*& pCached, const T* pDead)
{
    if (pCached == pDead)
        pCached = nullptr;
}
} // namespace

// Each row ties a target to the query for its binding, the capability it needs and the member that
// records its buffer. Binding, look-up and forgetting all go through this table, so a further
// target needs only a row and a larger array size.
const GLContextHolder::BufferTarget GLContextHolder::s_aBufferTargets[4] = {
    {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, &ARBHelper::m_bVertexBufferObject, &GLContextHolder::m_pArrayBuffer},
    {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING, &ARBHelper::m_bVertexBufferObject,
     &GLContextHolder::m_pElementBuffer},
    {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, &ARBHelper::m_bPixelBufferObject,
     &GLContextHolder::m_pPackBuffer},
    {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING, &ARBHelper::m_bPixelBufferObject,
     &GLContextHolder::m_pUnpackBuffer},
};

const GLContextHolder::BufferTarget* GLContextHolder::FindBufferTarget(GLenum target)
{
    for (const BufferTarget& entry : s_aBufferTargets)
        if (entry.target == target)
            return &entry;
    return nullptr;
}

// ---- Cached state -------------------------------------------------------------------------------

void GLContextHolder::ResetStateCache()
{
    // Clearing the flags is enough: CachedGet reads a copy again before using it when its flag is
    // off.
    for (GLStateEntry& entry : m_stateCache)
        entry.bIntegerValid = entry.bFloatValid = false;
    // Slots start at -1 so that one without a cache entry is recognised by IndexedEntry.
    std::fill(m_anStateIndex, m_anStateIndex + kIndexedStates, -1);
    for (int nEntry = 0; nEntry < kStateEntries; ++nEntry)
    {
        // Inverts the two orders. Entry 0, GL_MAX_SAMPLES, has no slot and is passed over; entry
        // 1, GL_BLEND_COLOR, is written to slot 0.
        const int nSlot = PositionOf(kIndexedStateNames, kCachedStateNames[nEntry]);
        if (nSlot >= 0)
            m_anStateIndex[nSlot] = nEntry;
    }
}

// Null for a name without a slot. That includes GL_MAX_SAMPLES, which is cached but has no setter,
// so callers test the result before storing.
GLStateEntry* GLContextHolder::IndexedEntry(GLenum name)
{
    const int nSlot = PositionOf(kIndexedStateNames, name);
    const int nEntry = nSlot >= 0 ? m_anStateIndex[nSlot] : -1;
    return nEntry >= 0 ? &m_stateCache[nEntry] : nullptr;
}

// Records the value a setter has just sent, which spares the next GetIntegerv its first read.
void GLContextHolder::StoreInteger(GLenum name, GLint value)
{
    if (GLStateEntry* pEntry = IndexedEntry(name))
    {
        pEntry->anValues[0] = value;
        pEntry->bIntegerValid = true;
    }
}

// Runs the work between clearing and checking GL errors, but only while logging. With logging off
// the result is true whenever the context is valid, so a true answer then says nothing about GL
// errors.
template <typename Work>
bool GLContextHolder::Bracketed(Work work)
{
    if (!m_bValid)
        return false;
    if (!g_bDynamicLog)
    {
        work();
        return true;
    }
    ClearGLErrors();
    work();
    return CheckGLErrors();
}

// Serves both getters. A cached name is read from GL once into its entry and answered from there
// until ResetStateCache drops the flag or a setter overwrites the copy.
template <typename Value>
bool GLContextHolder::CachedGet(GLenum name, Value* pValues)
{
    if (!pValues)
        return false;
    return Bracketed([&] {
        typedef StateCopy<Value> Copy;
        const int nEntry = PositionOf(kCachedStateNames, name);
        // Such a name must leave here: its value count is 0, so the copy at the end would give the
        // caller nothing. GL writes straight into the caller's array, which must have room for all
        // the values of that state.
        if (nEntry < 0)
        {
            Copy::Read(name, pValues);
            return;
        }
        GLStateEntry& entry = m_stateCache[nEntry];
        Value* pCached = Copy::Values(entry);
        if (!Copy::Valid(entry))
        {
            Copy::Read(name, pCached);
            Copy::Valid(entry) = true;
        }
        const int nCount = GetStateValueCount(name);
        // While logging, even a cached answer costs a GL read. A difference is reported, yet the
        // caller still receives the cached value and the entry stays as it was.
        if (g_bDynamicLog)
        {
            LogScope scope(Copy::kScope);
            // Four elements because GL writes all four components of the blend colour, the largest
            // cached state.
            Value aGL[4] = {};
            Copy::Read(name, aGL);
            for (int i = 0; i < nCount; ++i)
                Copy::ReportDrift(scope, aGL[i], pCached[i]);
        }
        std::copy(pCached, pCached + nCount, pValues);
    });
}

// The unnamed last argument is ignored: GetStateValueCount decides the length, so a query for
// GL_BLEND_COLOR needs room for four values whatever the caller passes there.
bool STDMETHODCALLTYPE GLContextHolder::GetIntegerv(GLenum name, GLint* pValues, int) noexcept
{
    return CachedGet(name, pValues);
}

bool STDMETHODCALLTYPE GLContextHolder::GetFloatv(GLenum name, GLfloat* pValues, int) noexcept
{
    return CachedGet(name, pValues);
}

// The blend setters always reach GL: the cache only spares the reads.
bool STDMETHODCALLTYPE GLContextHolder::SetBlendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) noexcept
{
    return Bracketed([&] {
        // GL and the cache receive the same clamped numbers, so a later drift check compares like
        // with like: a red of 1.5 is sent and stored as 1.0.
        const GLfloat afColor[4] = {Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(a)};
        glBlendColorEXT(afColor[0], afColor[1], afColor[2], afColor[3]);
        if (GLStateEntry* pEntry = IndexedEntry(GL_BLEND_COLOR))
        {
            std::copy(afColor, afColor + 4, pEntry->afValues);
            // Only the float half is filled, since the colour arrives as floats.
            pEntry->bFloatValid = true;
        }
    });
}

bool STDMETHODCALLTYPE GLContextHolder::SetBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) noexcept
{
    return Bracketed([&] {
        glBlendEquationSeparateEXT(modeRGB, modeAlpha);
        StoreInteger(GL_BLEND_EQUATION, static_cast<GLint>(modeRGB));
        StoreInteger(GL_BLEND_EQUATION_ALPHA, static_cast<GLint>(modeAlpha));
    });
}

bool STDMETHODCALLTYPE GLContextHolder::SetBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                                             GLenum dstAlpha) noexcept
{
    return Bracketed([&] {
        // GL takes source and destination in pairs, RGB before alpha. The stores below go by name,
        // so their order does not matter.
        glBlendFuncSeparateEXT(srcRGB, dstRGB, srcAlpha, dstAlpha);
        StoreInteger(GL_BLEND_SRC_RGB, static_cast<GLint>(srcRGB));
        StoreInteger(GL_BLEND_SRC_ALPHA, static_cast<GLint>(srcAlpha));
        StoreInteger(GL_BLEND_DST_RGB, static_cast<GLint>(dstRGB));
        StoreInteger(GL_BLEND_DST_ALPHA, static_cast<GLint>(dstAlpha));
    });
}

// ---- Texture stages -----------------------------------------------------------------------------

bool GLContextHolder::IsStageInRange(int nStage, const LogScope& scope) const
{
    // Only the upper bound is tested. With 8 stages, 8 is refused but -1 passes; callers that
    // accept a negative stage hand it to ResolveStage and test the result before indexing
    // m_stages.
    if (nStage < nMaxTextureStageCount)
        return true;
    LOG_MESSAGE(scope, LOG_INFO, "nStage < nMaxTextureStageCount");
    LOG_MESSAGE(scope, LOG_ERROR, "nStage == %d nMaxTextureStageCount = %d", nStage, nMaxTextureStageCount);
    return false;
}

// Answers from the record without asking GL. A result of 0 can mean an empty stage or a stage out
// of range.
GLuint GLContextHolder::GetActiveTextureId(int nStage)
{
    LogScope scope("GLContextHolder::GetActiveTextureId");
    if (!IsStageInRange(nStage, scope))
        return 0;
    nStage = ResolveStage(nStage);
    // The active stage is -1 only on a context without texture stages.
    return nStage >= 0 ? m_stages[nStage].nTexture : 0;
}

bool GLContextHolder::SetActiveTextureStage(int nStage)
{
    // A negative stage is refused here rather than resolved, because this method is what sets the
    // active stage.
    if (!m_bValid || nStage < 0)
        return false;
    LogScope scope("GLContextHolder::SetActiveTextureStage");
    if (!IsStageInRange(nStage, scope))
        return false;
    return UpdateBinding(m_nActiveStage, nStage, [&] {
        // Asked of the context current now, which need not be the one the table was loaded on.
        if (!wglGetProcAddress("glActiveTextureARB"))
            return false;
        // Texture unit constants are consecutive, so stage 2 selects GL_TEXTURE2.
        glActiveTextureARB(GL_TEXTURE0 + nStage);
        return true;
    });
}

// Diagnostic only: the same texture on several stages is legal and the bind goes ahead.
// BindTexture skips the call for name 0, which any number of empty stages share.
void GLContextHolder::ReportDuplicateTexture(int nStage, GLuint texture) const
{
    LogScope scope("GLContextHolder::BindTexture");
    for (int nOther = 0; nOther < nMaxTextureStageCount; ++nOther)
        if (nOther != nStage && m_stages[nOther].nTexture == texture)
            LOG_MESSAGE(scope, LOG_WARNING, "Texture already binded %d", texture);
}

bool GLContextHolder::BindTexture(int nStage, GLuint texture)
{
    if (!m_bValid)
        return false;
    LogScope scope("GLContextHolder::BindTexture");
    // Tested on the caller's own number, before ResolveStage replaces it.
    const bool bInRange = IsStageInRange(nStage, scope);
    nStage = ResolveStage(nStage);
    if (g_bDynamicLog && texture != 0)
        ReportDuplicateTexture(nStage, texture);
    // Must come before m_stages is indexed: the stage may be past the end, or still negative after
    // ResolveStage on a context without stages.
    if (!bInRange || nStage < 0)
        return true;
    bool bResult = true;
    // A stage already recorded with this texture needs no GL call, and then the active unit is not
    // switched either. Code that relies on the active unit must call SetActiveTextureStage itself.
    UpdateBinding(m_stages[nStage].nTexture, texture, [&] {
        // Without the unit switch the texture still goes to the active unit, and the record follows
        // the request: the caller learns of the miss from the result.
        bResult = SetActiveTextureStage(nStage);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Only a real bind renews the stamp. Starting from a counter of 0, binds on stages 0, 1
        // and 0 again leave stamps 3 and 2, so GetUnusedTextureStage would offer stage 1 before
        // stage 0.
        m_stages[nStage].nStamp = ++m_nBindCounter;
        return true;
    });
    return bResult;
}

// Prefers the first empty stage, otherwise the one whose last real bind is oldest. Nothing is
// reserved: a second call without a bind in between gives the same stage. The answer is also 0
// when the context has no stages.
int GLContextHolder::GetUnusedTextureStage()
{
    LogScope scope("GLContextHolder::GetUnusedTextureStage");
    int nOldest = 0;
    for (int nStage = 0; nStage < nMaxTextureStageCount; ++nStage)
    {
        if (m_stages[nStage].nTexture == 0)
            return nStage;
        // The strict comparison keeps the lower stage when stamps are equal.
        if (m_stages[nStage].nStamp < m_stages[nOldest].nStamp)
            nOldest = nStage;
    }
    return nOldest;
}

void GLContextHolder::ForgetTexture(GLuint texture)
{
    if (texture == 0)
        return;
    // Every stage is searched because one texture can sit on several. GL may give a deleted name
    // to a new texture, and a record left behind would make BindTexture take the new one for
    // already bound.
    for (int nStage = 0; nStage < nMaxTextureStageCount; ++nStage)
        if (m_stages[nStage].nTexture == texture)
            m_stages[nStage].nTexture = 0;
}

// ---- Framebuffers -------------------------------------------------------------------------------

bool GLContextHolder::BindFramebuffer(GLFrameBufferObject* pFramebuffer, GLenum target)
{
    if (!m_bValid)
        return false;
    // With framebuffer blit, draw and read bindings are tracked apart; without it m_pFramebuffer
    // is the single record, whatever the target.
    if (m_bFramebufferBlit)
        return BindSeparateFramebuffer(pFramebuffer, target);
    const GLuint name = NameOf(pFramebuffer);
    UpdateBinding(m_pFramebuffer, pFramebuffer, [&] {
        glBindFramebufferEXT(target, name);
        return true;
    });
    // Runs even when the bind was skipped as redundant, which is the case where a binding changed
    // behind the cache would otherwise go unnoticed.
    if (g_bDynamicLog)
    {
        LogScope scope("GLContextHolder::BindFramebuffer");
        ReportFramebufferDrift(scope, ReadBinding(GL_FRAMEBUFFER_BINDING_EXT), name, kFramebufferMismatch);
    }
    return true;
}

bool GLContextHolder::BindSeparateFramebuffer(GLFrameBufferObject* pFramebuffer, GLenum target)
{
    const GLuint name = NameOf(pFramebuffer);
    const bool bDraw = target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER;
    const bool bRead = target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER;
    // GL_FRAMEBUFFER sets both bindings with one call, so the two records only collect whether
    // either is stale.
    bool bStale = false;
    // Assigns and returns true in one step, so UpdateBinding takes the new pointer into the record
    // while the GL call waits until both records have been looked at.
    const auto markStale = [&bStale] { return bStale = true; };
    if (bDraw)
        UpdateBinding(m_pDrawFramebuffer, pFramebuffer, markStale);
    if (bRead)
        UpdateBinding(m_pReadFramebuffer, pFramebuffer, markStale);
    // If A is already the draw framebuffer and B the read one, binding A to GL_FRAMEBUFFER finds
    // only the read record stale, and this one call still brings both bindings to A.
    if (bStale)
        glBindFramebufferEXT(target, name);
    if (g_bDynamicLog)
    {
        LogScope scope("GLContextHolder::BindFramebuffer");
        // GL_FRAMEBUFFER passes both tests, so both bindings are verified after a combined bind.
        if (target != GL_READ_FRAMEBUFFER)
            ReportFramebufferDrift(scope, ReadBinding(GL_DRAW_FRAMEBUFFER_BINDING), name, kDrawFramebufferMismatch);
        if (target != GL_DRAW_FRAMEBUFFER)
            ReportFramebufferDrift(scope, ReadBinding(GL_READ_FRAMEBUFFER_BINDING), name, kReadFramebufferMismatch);
    }
    return true;
}

// The answer comes from the records; GL is read only while logging, to report a mismatch. With
// blit, a target other than GL_FRAMEBUFFER and GL_DRAW_FRAMEBUFFER is answered from the read
// record.
GLFrameBufferObject* GLContextHolder::GetFramebuffer(GLenum target)
{
    const bool bDrawTarget = target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER;
    GLFrameBufferObject* pAnswer =
        !m_bFramebufferBlit ? m_pFramebuffer : (bDrawTarget ? m_pDrawFramebuffer : m_pReadFramebuffer);
    if (g_bDynamicLog)
    {
        LogScope scope("GLContextHolder::GetFramebuffer");
        const GLuint name = NameOf(pAnswer);
        const char* pszReadFormat = m_bFramebufferBlit ? kReadFramebufferMismatch : kFramebufferMismatch;
        if (target == GL_READ_FRAMEBUFFER)
        {
            ReportFramebufferDrift(scope, ReadBinding(GL_READ_FRAMEBUFFER_BINDING), name, kReadFramebufferMismatch);
        }
        else if (bDrawTarget)
        {
            // GL_FRAMEBUFFER_BINDING_EXT has the same value as GL_DRAW_FRAMEBUFFER_BINDING, so
            // this one query fits both the single record and the draw record.
            ReportFramebufferDrift(scope, ReadBinding(GL_FRAMEBUFFER_BINDING_EXT), name,
                                   m_bFramebufferBlit ? kDrawFramebufferMismatch : kFramebufferMismatch);
        }
        else
        {
            LOG_MESSAGE(scope, LOG_ERROR, "Wrong FBO target %d", target);
            // There is no binding to read for an unknown target, so 0 stands in for it and a
            // second message follows only if the answer has a nonzero name.
            ReportFramebufferDrift(scope, 0, name, pszReadFormat);
        }
    }
    return pAnswer;
}

void GLContextHolder::ForgetFramebuffer(const GLFrameBufferObject* pFramebuffer)
{
    if (!pFramebuffer)
        return;
    // All three records are checked regardless of blit support, since one framebuffer can be both
    // the draw and the read one.
    DropBinding(m_pFramebuffer, pFramebuffer);
    DropBinding(m_pDrawFramebuffer, pFramebuffer);
    DropBinding(m_pReadFramebuffer, pFramebuffer);
}

// ---- Buffers ------------------------------------------------------------------------------------

bool STDMETHODCALLTYPE GLContextHolder::BindBuffer(GLenum target, IGLBuffer* pBuffer) noexcept
{
    if (!m_bValid)
        return false;
    // The cast selects the GLBuffer overload; without it the call would come back to this method.
    // It also requires that the pointer passed in really is a GLBuffer.
    return BindBuffer(target, static_cast<GLBuffer*>(pBuffer));
}

bool GLContextHolder::BindBuffer(GLenum target, GLBuffer* pBuffer)
{
    // Without either buffer extension every target's capability is missing.
    const BufferTarget* pTarget = FindBufferTarget(target);
    // The row is tested first because the capability is read through it. The entry point is tested
    // too, since calling it while null would crash.
    if (!pTarget || !(this->*pTarget->pbCapability) || !glBindBufferARB)
        return false;
    // A null buffer is a valid request and unbinds the target by binding name 0.
    return UpdateBinding(this->*pTarget->ppBuffer, pBuffer, [&] {
        glBindBufferARB(target, NameOf(pBuffer));
        return true;
    });
}

GLBuffer* GLContextHolder::GetCurrentBuffer(GLenum target)
{
    const BufferTarget* pTarget = FindBufferTarget(target);
    GLBuffer* pAnswer = pTarget ? this->*pTarget->ppBuffer : nullptr;
    if (g_bDynamicLog)
    {
        LogScope scope("GLContextHolder::GetCurrentBuffer");
        // Stays 0 for an unknown target, whose answer is null and so has name 0 as well: the wrong
        // target is logged without a mismatch message on top.
        GLint nBound = 0;
        if (pTarget)
            nBound = ReadBinding(pTarget->binding);
        else
            LOG_MESSAGE(scope, LOG_ERROR, "Wrong Buffer target %d", target);
        if (static_cast<GLuint>(nBound) != NameOf(pAnswer))
            LOG_MESSAGE(scope, LOG_ERROR, "ERROR! Buffer mismatch binded buffer %d, our buffer %d", nBound,
                        NameOf(pAnswer));
    }
    return pAnswer;
}

void GLContextHolder::ForgetBuffer(const GLBuffer* pBuffer)
{
    if (!pBuffer)
        return;
    // One buffer can be bound to several targets at once, for instance as pack and then unpack
    // buffer, so every row is visited.
    for (const BufferTarget& entry : s_aBufferTargets)
        DropBinding(this->*entry.ppBuffer, pBuffer);
}

// ---- Program ------------------------------------------------------------------------------------

bool STDMETHODCALLTYPE GLContextHolder::UseShader(IGLShader* pShader) noexcept
{
    if (!m_bValid)
        return false;
    // As with BindBuffer, the cast picks the other overload and relies on the object being a
    // GLShader. The validity test lives in this entry alone, so direct callers of the overload do
    // not get it.
    return UseShader(static_cast<GLShader*>(pShader));
}

bool GLContextHolder::UseShader(GLShader* pShader)
{
    // A context whose table never found the shader-object entry points cannot switch programs.
    if (!glUseProgramObjectARB)
        return false;
    // A null shader selects program 0, which leaves no program object in use.
    return UpdateBinding(m_pCurrentShader, pShader, [&] {
        glUseProgramObjectARB(NameOf(pShader));
        return true;
    });
}

// ---- Queries ------------------------------------------------------------------------------------

GLQueryObject** GLContextHolder::QuerySlot(GLenum target)
{
    // Returns the address of the record so that BeginQuery and EndQuery can both test and change
    // it. Each supported target has its own slot, so a samples query and a time query may run
    // together.
    switch (target)
    {
    case GL_SAMPLES_PASSED:
        return &m_pSamplesQuery;
    case GL_TIME_ELAPSED:
        return &m_pTimeQuery;
    default:
        return nullptr;
    }
}

bool GLContextHolder::BeginQuery(GLQueryObject* pQuery, GLenum target)
{
    // A query whose name is 0 has no GL object to start.
    if (!pQuery || pQuery->m_nId == 0)
        return false;
    GLQueryObject** ppRunning = QuerySlot(target);
    // GL allows one active query per target, so a second begin is turned down here instead of
    // raising a GL error; the running query is left alone.
    if (!ppRunning || *ppRunning)
        return false;
    *ppRunning = pQuery;
    glBeginQueryARB(target, pQuery->m_nId);
    return true;
}

bool GLContextHolder::EndQuery(GLenum target)
{
    GLQueryObject** ppRunning = QuerySlot(target);
    // Without a recorded query there is nothing to end, and GL would answer the call with an
    // error.
    if (!ppRunning || !*ppRunning)
        return false;
    // GL ends a query by target, not by name, so the caller must pass the target given to
    // BeginQuery. The slot is emptied afterwards, which lets the next BeginQuery on it succeed.
    glEndQueryARB(target);
    *ppRunning = nullptr;
    return true;
}

GLQueryObject* GLContextHolder::GetRunningQuery(GLenum target)
{
    GLQueryObject** ppRunning = QuerySlot(target);
    // Null means either that nothing runs on the target or that the target is not tracked.
    return ppRunning ? *ppRunning : nullptr;
}
