// BindingRecord beyond its inline part: the GL calls of stale records, the stage operations and the
// drift checks while logging, running queries, and what the record forgets when an object is deleted
// or GL holds objects that are none of ours.
#include "Common/OpenGLHelpers/holder/BindingRecord.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "log/LogMessage.h"

namespace
{
// All three formats take GL's binding first and the recorded name second, the order
// ReportFramebufferDrift passes them in.
constexpr char kFramebufferMismatch[] = "ERROR! FBO mismatch binded buffer %d, our buffer %d";
constexpr char kDrawFramebufferMismatch[] = "ERROR! DRAW FBO mismatch binded buffer %d, our buffer %d";
constexpr char kReadFramebufferMismatch[] = "ERROR! READ FBO mismatch binded buffer %d, our buffer %d";

// Callers pass derived wrappers, so their full class definitions must be included above for the
// conversion to GLResource.
GLuint NameOf(const GLResource* pResource)
{
    return pResource ? pResource->m_nId : 0;
}

GLint ReadBinding(GLenum binding)
{
    // glGetIntegerv leaves its output untouched on an error, so a failed read answers 0 rather
    // than garbage.
    GLint nBound = 0;
    glGetIntegerv(binding, &nBound);
    return nBound;
}

void ReportFramebufferDrift(const LogScope& scope, GLint nBound, GLuint name, const char* pszFormat)
{
    if (static_cast<GLuint>(nBound) != name)
        LOG_MESSAGE(scope, LOG_ERROR, pszFormat, nBound, name);
}

// Clears the record's own member through the reference. A dead pointer left behind would dangle,
// and a new wrapper allocated at the same address would compare equal to it, so its first bind
// would be skipped.
template <typename T>
void DropBinding(T*& pCached, const T* pDead)
{
    if (pCached == pDead)
        pCached = nullptr;
}
} // namespace

// Pointers to members let one static table serve every record and context: the capability is read
// from the record's m_gl and the slot from the record itself. FindBufferTarget searches by target,
// so the order of the rows carries no meaning.
const BindingRecord::BufferTarget BindingRecord::s_aBufferTargets[4] = {
    {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, &ARBHelper::m_bVertexBufferObject, &BindingRecord::m_pArrayBuffer},
    {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING, &ARBHelper::m_bVertexBufferObject,
     &BindingRecord::m_pElementBuffer},
    {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, &ARBHelper::m_bPixelBufferObject,
     &BindingRecord::m_pPackBuffer},
    {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING, &ARBHelper::m_bPixelBufferObject,
     &BindingRecord::m_pUnpackBuffer},
};

// Makes no GL call, so the last unit must really be the active one in GL, or the first
// SetActiveStage to it would be skipped.
void BindingRecord::Reset(int nStageCount)
{
    m_nStageCount = nStageCount;
    // With 8 stages the active one becomes 7; with none it becomes -1, which BindStageTexture and
    // TextureOnStage take as nothing to work on.
    ResetStages(m_nStageCount - 1);
    ForgetWrapperBindings();
    m_pSamplesQuery = m_pTimeQuery = nullptr;
}

// ---- Texture stages -----------------------------------------------------------------------------

bool BindingRecord::IsStageInRange(int nStage, const LogScope& scope) const
{
    // Only the upper limit is tested: a negative stage passes, since it stands for the active one.
    if (IsStageBelowLimit(nStage))
        return true;
    LOG_MESSAGE(scope, LOG_INFO, "nStage < nMaxTextureStageCount");
    LOG_MESSAGE(scope, LOG_ERROR, "nStage == %d nMaxTextureStageCount = %d", nStage, m_nStageCount);
    return false;
}

// Asked at every hit of a texture: the scope is made only for a stage out of range, which it reports.
GLuint BindingRecord::TextureOnStage(int nStage) const
{
    if (!IsStageBelowLimit(nStage))
    {
        LogScope scope("GLContextHolder::GetActiveTextureId");
        IsStageInRange(nStage, scope); // reports it
        return 0;
    }
    nStage = ResolveStage(nStage);
    // The active stage is -1 only on a context without texture stages.
    return nStage >= 0 ? m_stages[nStage].nTexture : 0;
}

bool BindingRecord::LoggedSetActiveStage(int nStage)
{
    // Refused without a log record, just as SwitchStage refuses it when logging is off.
    if (nStage < 0)
        return false;
    LogScope scope("GLContextHolder::SetActiveTextureStage");
    return IsStageInRange(nStage, scope) && SwitchStage(nStage);
}

// On false, UpdateBinding leaves m_nActiveStage as it was, so the next request for this stage
// tries again.
bool BindingRecord::SendActiveStage(int nStage)
{
    // Resolved by Initialize: the entry point of a context does not change over its life.
    if (!m_gl.glActiveTextureARB)
        return false;
    // The unit enums are consecutive: stage 3 gives GL_TEXTURE3.
    m_gl.glActiveTextureARB(GL_TEXTURE0 + nStage);
    return true;
}

// Searches the records, not GL, and only warns; the bind goes ahead. The target stage is left out,
// so binding a texture again where it already sits is no duplicate.
void BindingRecord::ReportDuplicateTexture(int nStage, GLuint texture) const
{
    LogScope scope("GLContextHolder::BindTexture");
    for (int nOther = 0; nOther < m_nStageCount; ++nOther)
        if (nOther != nStage && m_stages[nOther].nTexture == texture)
            LOG_MESSAGE(scope, LOG_WARNING, "Texture already binded %d", texture);
}

bool BindingRecord::LoggedBindTexture(int nStage, GLuint texture)
{
    LogScope scope("GLContextHolder::BindTexture");
    const bool bInRange = IsStageInRange(nStage, scope);
    // Texture 0 is skipped because any number of stages may be empty. The stage is resolved first
    // so that -1 leaves out the active stage's own record.
    if (texture != 0)
        ReportDuplicateTexture(ResolveStage(nStage), texture);
    // A stage out of range has been logged but still answers true, the same result
    // BindStageTexture gives with logging off.
    return !bInRange || BindStageTexture(nStage, texture);
}

// Without the unit switch the texture still goes to the active unit. True when the switch worked.
bool BindingRecord::SendStageTexture(int nStage, GLuint texture)
{
    // The unit switch must come first, because glBindTexture acts on whichever unit is active.
    // Runs only when the stage's recorded texture differs: a repeated bind changes neither the
    // active stage nor the stamp.
    const bool bSwitched = SetActiveStage(nStage);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Incremented before it is stored, so the first bind is stamped 1 and 0 keeps meaning never
    // bound.
    m_stages[nStage].nStamp = ++m_nBindCounter;
    return bSwitched;
}

// Picks the first empty stage, otherwise the one whose texture was changed longest ago. With three
// occupied stages stamped 5, 2 and 9 it answers 1. Nothing is reserved: until a texture is bound
// there, the next call gives the same stage. A context without stages gets 0.
int BindingRecord::UnusedStage() const
{
    LogScope scope("GLContextHolder::GetUnusedTextureStage");
    int nOldest = 0;
    for (int nStage = 0; nStage < m_nStageCount; ++nStage)
    {
        if (m_stages[nStage].nTexture == 0)
            return nStage;
        // The strict comparison keeps the lower stage on equal stamps, as with several textures
        // recorded by RecordStageTexture, all stamped 0.
        if (m_stages[nStage].nStamp < m_stages[nOldest].nStamp)
            nOldest = nStage;
    }
    return nOldest;
}

void BindingRecord::ResetStages(int nActiveStage)
{
    m_nActiveStage = nActiveStage;
    // The counter may restart only together with the stamps: against old, larger stamps, a fresh
    // bind would look like the oldest one to UnusedStage.
    m_nBindCounter = 0;
    ClearStages();
}

void BindingRecord::ClearStages()
{
    // Covers all kMaxStages entries, not just the stages in use, so nothing old shows up if a
    // later Reset raises the count.
    for (GLTextureStage& stage : m_stages)
        stage = GLTextureStage();
}

// GL may hand a deleted name out again. If a stage still recorded it, binding the new texture
// there would look like no change and never reach GL.
void BindingRecord::ForgetTexture(GLuint texture)
{
    if (texture == 0)
        return;
    // Goes through every stage without stopping, since one texture may be bound on several.
    for (int nStage = 0; nStage < m_nStageCount; ++nStage)
        if (m_stages[nStage].nTexture == texture)
            m_stages[nStage].nTexture = 0;
}

// ---- Framebuffers -------------------------------------------------------------------------------

void BindingRecord::SendFramebuffer(const GLFrameBufferObject* pFramebuffer, GLenum target)
{
    m_gl.glBindFramebufferEXT(target, NameOf(pFramebuffer));
}

// Called after the bind, when GL should already hold this name. GL_FRAMEBUFFER passes both target
// tests below, so its draw and read bindings are each checked.
void BindingRecord::ReportFramebufferBindDrift(const GLFrameBufferObject* pFramebuffer, GLenum target) const
{
    LogScope scope("GLContextHolder::BindFramebuffer");
    const GLuint name = NameOf(pFramebuffer);
    if (!m_gl.m_bFramebufferBlit)
    {
        ReportFramebufferDrift(scope, ReadBinding(GL_FRAMEBUFFER_BINDING_EXT), name, kFramebufferMismatch);
        return;
    }
    if (target != GL_READ_FRAMEBUFFER)
        ReportFramebufferDrift(scope, ReadBinding(GL_DRAW_FRAMEBUFFER_BINDING), name, kDrawFramebufferMismatch);
    if (target != GL_DRAW_FRAMEBUFFER)
        ReportFramebufferDrift(scope, ReadBinding(GL_READ_FRAMEBUFFER_BINDING), name, kReadFramebufferMismatch);
}

GLFrameBufferObject* BindingRecord::Framebuffer(GLenum target) const
{
    const bool bBlit = m_gl.m_bFramebufferBlit;
    const bool bDrawTarget = target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER;
    // Without blit support one record answers for every target. With it, GL_FRAMEBUFFER answers
    // with the draw framebuffer, and any target that is not a draw one gets the read framebuffer.
    GLFrameBufferObject* pAnswer = !bBlit ? m_pFramebuffer : (bDrawTarget ? m_pDrawFramebuffer : m_pReadFramebuffer);
    if (g_bDynamicLog)
    {
        LogScope scope("GLContextHolder::GetFramebuffer");
        const GLuint name = NameOf(pAnswer);
        const char* pszReadFormat = bBlit ? kReadFramebufferMismatch : kFramebufferMismatch;
        // Without EXT_framebuffer_blit there is no read binding of its own to read.
        if (target == GL_READ_FRAMEBUFFER)
        {
            ReportFramebufferDrift(
                scope, ReadBinding(bBlit ? GLenum(GL_READ_FRAMEBUFFER_BINDING) : GLenum(GL_FRAMEBUFFER_BINDING_EXT)),
                name, pszReadFormat);
        }
        else if (bDrawTarget)
        {
            // GL_FRAMEBUFFER_BINDING_EXT and GL_DRAW_FRAMEBUFFER_BINDING are the same enum value,
            // so this one read serves with and without blit support.
            ReportFramebufferDrift(scope, ReadBinding(GL_FRAMEBUFFER_BINDING_EXT), name,
                                   bBlit ? kDrawFramebufferMismatch : kFramebufferMismatch);
        }
        else
        {
            LOG_MESSAGE(scope, LOG_ERROR, "Wrong FBO target %d", target);
            ReportFramebufferDrift(scope, 0, name, pszReadFormat);
        }
    }
    return pAnswer;
}

void BindingRecord::ForgetFramebuffer(const GLFrameBufferObject* pFramebuffer)
{
    if (!pFramebuffer)
        return;
    // All three are tested because one framebuffer can be both the draw and the read one.
    DropBinding(m_pFramebuffer, pFramebuffer);
    DropBinding(m_pDrawFramebuffer, pFramebuffer);
    DropBinding(m_pReadFramebuffer, pFramebuffer);
}

// ---- Buffers and the program --------------------------------------------------------------------

void BindingRecord::SendBuffer(GLenum target, const GLBuffer* pBuffer)
{
    m_gl.glBindBufferARB(target, NameOf(pBuffer));
}

// Answers from the record even when GL disagrees; the check below only logs. An unknown target
// gives null.
GLBuffer* BindingRecord::Buffer(GLenum target) const
{
    const BufferTarget* pTarget = FindBufferTarget(target);
    GLBuffer* pAnswer = pTarget ? this->*pTarget->ppBuffer : nullptr;
    if (g_bDynamicLog)
    {
        LogScope scope("GLContextHolder::GetCurrentBuffer");
        GLint nBound = 0;
        // A context without the target's extension has no such binding: reading it would only leave an
        // error pending for the next check to blame on innocent work.
        if (pTarget && m_gl.*pTarget->pbCapability)
            nBound = ReadBinding(pTarget->binding);
        else if (!pTarget)
            LOG_MESSAGE(scope, LOG_ERROR, "Wrong Buffer target %d", target);
        // Where the capability is missing, nBound stays 0 and BindBuffer has refused every bind,
        // so the two sides agree and nothing is logged.
        if (static_cast<GLuint>(nBound) != NameOf(pAnswer))
            LOG_MESSAGE(scope, LOG_ERROR, "ERROR! Buffer mismatch binded buffer %d, our buffer %d", nBound,
                        NameOf(pAnswer));
    }
    return pAnswer;
}

void BindingRecord::ForgetBuffer(const GLBuffer* pBuffer)
{
    if (!pBuffer)
        return;
    // No early exit: the same buffer may be recorded on several targets, for example as both pack
    // and unpack buffer.
    for (const BufferTarget& entry : s_aBufferTargets)
        DropBinding(this->*entry.ppBuffer, pBuffer);
}

void BindingRecord::SendProgram(const GLShader* pShader)
{
    // Name 0 puts GL back to fixed-function processing.
    m_gl.glUseProgramObjectARB(NameOf(pShader));
}

void BindingRecord::ForgetShader(const GLShader* pShader)
{
    DropBinding(m_pCurrentShader, pShader);
}

// Leaves the texture stages and running queries alone; Reset clears those itself. The next bind of
// any wrapper then differs from the record and reaches GL.
void BindingRecord::ForgetWrapperBindings()
{
    m_pFramebuffer = m_pDrawFramebuffer = m_pReadFramebuffer = nullptr;
    m_pCurrentShader = nullptr;
    m_pArrayBuffer = m_pElementBuffer = m_pPackBuffer = m_pUnpackBuffer = nullptr;
}

// ---- Queries ------------------------------------------------------------------------------------

GLQueryObject** BindingRecord::QuerySlot(GLenum target)
{
    // Hands out the slot's address so that BeginQuery can fill it and EndQuery can empty it. One
    // slot per target mirrors GL, which allows one active query on each.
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

// A query object counts one thing at a time: one already running on the other target is refused, or
// its two slots would outlive its end and its delete. Timing needs EXT_timer_query, without which GL
// refuses the begin with an error and has no result to give.
bool BindingRecord::BeginQuery(GLQueryObject* pQuery, GLenum target)
{
    // Name 0 is never a query object, and GL would answer a begin on it with an error.
    if (!pQuery || pQuery->m_nId == 0 || m_pSamplesQuery == pQuery || m_pTimeQuery == pQuery)
        return false;
    if (target == GL_TIME_ELAPSED && !m_gl.m_bTimerQuery)
        return false;
    GLQueryObject** ppRunning = QuerySlot(target);
    // A query already running on the target is kept, not replaced; it has to be ended first.
    if (!ppRunning || *ppRunning)
        return false;
    *ppRunning = pQuery;
    // GL's error state is not read, so true means the begin was sent.
    m_gl.glBeginQueryARB(target, pQuery->m_nId);
    return true;
}

bool BindingRecord::EndQuery(GLenum target)
{
    GLQueryObject** ppRunning = QuerySlot(target);
    // Ending a target with nothing running would be a GL error, so it is refused before the call.
    if (!ppRunning || !*ppRunning)
        return false;
    m_gl.glEndQueryARB(target);
    *ppRunning = nullptr;
    return true;
}

GLQueryObject* BindingRecord::RunningQuery(GLenum target)
{
    GLQueryObject** ppRunning = QuerySlot(target);
    return ppRunning ? *ppRunning : nullptr;
}

// Only empties the slots and does not end the query in GL. If it was running, a later EndQuery on
// its target answers false.
void BindingRecord::ForgetQuery(const GLQueryObject* pQuery)
{
    DropBinding(m_pSamplesQuery, pQuery);
    DropBinding(m_pTimeQuery, pQuery);
}
