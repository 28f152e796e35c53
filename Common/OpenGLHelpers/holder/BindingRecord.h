// BindingRecord: what the library has bound on one context (the texture stages and the active one,
// the framebuffers, the buffers, the program, the running queries) and the binds that keep GL and
// the record in step.
#pragma once

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"
#include "Common/OpenGLHelpers/holder/GLTextureStage.h"
#include "log/DynamicLog.h"

class GLBuffer;
class GLFrameBufferObject;
class GLQueryObject;
class GLShader;
class LogScope;

// Every bind goes through one compare-then-bind step (UpdateBinding): GL is called only when the
// record differs, so with logging off a bind that changes nothing costs a compare and no call. While
// logging is on, binds and reads are compared with GL and any drift is logged (never repaired); that
// work, and the GL side of a stale record, are in BindingRecord.cpp. A null wrapper stands for GL name
// 0. The holder answers for the context's validity before it binds; the record does not look at it.
class BindingRecord
{
public:
    static constexpr int kMaxStages = 16;

    // A buffer target: the GL binding name its drift check reads, the capability it needs and the
    // member that records it.
    struct BufferTarget
    {
        GLenum target;
        GLenum binding;
        bool ARBHelper::*pbCapability;
        GLBuffer* BindingRecord::*ppBuffer;
    };
    // Null for a target the record does not keep.
    static const BufferTarget* FindBufferTarget(GLenum target);

    // gl: the extension table of the record's context, through which its binds reach GL.
    explicit BindingRecord(const ARBHelper& gl) : m_gl(gl) {}

    BindingRecord(const BindingRecord&) = delete;
    BindingRecord& operator=(const BindingRecord&) = delete;

    // Nothing recorded as bound, on a context of nStageCount stages (at most kMaxStages) whose last
    // stage is the active one.
    void Reset(int nStageCount);

    // Texture stages: see GLContextHolder.
    int StageCount() const { return m_nStageCount; }
    int ActiveStage() const { return m_nActiveStage; }
    GLuint TextureOnStage(int nStage) const;
    bool SetActiveStage(int nStage) { return g_bDynamicLog ? LoggedSetActiveStage(nStage) : SwitchStage(nStage); }
    bool BindTexture(int nStage, GLuint texture)
    {
        return g_bDynamicLog ? LoggedBindTexture(nStage, texture) : BindStageTexture(nStage, texture);
    }
    int UnusedStage() const;
    // What GL had bound on a stage before the record knew of it: counted as never bound.
    void RecordStageTexture(int nStage, GLuint texture) { m_stages[nStage] = GLTextureStage{texture, 0}; }
    // Every stage empty and never bound, the bind counter at 0 and nActiveStage the active one.
    void ResetStages(int nActiveStage);
    // Every stage empty and never bound; the active stage and the counter stay.
    void ClearStages();
    void ForgetTexture(GLuint texture);

    // Framebuffers, buffers, the program and queries: see GLContextHolder.
    void BindFramebuffer(GLFrameBufferObject* pFramebuffer, GLenum target);
    GLFrameBufferObject* Framebuffer(GLenum target) const;
    bool HasFramebufferBound() const { return m_pFramebuffer || m_pDrawFramebuffer || m_pReadFramebuffer; }
    void ForgetFramebuffer(const GLFrameBufferObject* pFramebuffer);
    bool BindBuffer(GLenum target, GLBuffer* pBuffer);
    GLBuffer* Buffer(GLenum target) const;
    void ForgetBuffer(const GLBuffer* pBuffer);
    bool UseProgram(GLShader* pShader);
    GLShader* Program() const { return m_pCurrentShader; }
    void ForgetShader(const GLShader* pShader);
    bool BeginQuery(GLQueryObject* pQuery, GLenum target);
    bool EndQuery(GLenum target);
    GLQueryObject* RunningQuery(GLenum target);
    void ForgetQuery(const GLQueryObject* pQuery);

    // No wrapper recorded as bound on a framebuffer target, a buffer target or as the program, for
    // when GL holds objects that are none of ours.
    void ForgetWrapperBindings();

private:
    // The one compare-then-bind step behind every cached binding: bind runs only when wanted differs
    // from the record, and the record takes wanted once bind reports success. True when wanted is
    // what is bound afterwards.
    template <typename T, typename Bind>
    static bool UpdateBinding(T& cached, const T& wanted, Bind bind)
    {
        if (cached == wanted)
            return true;
        if (!bind())
            return false;
        cached = wanted;
        return true;
    }

    // The count Reset takes is within the records; the second test says so again for the compiler,
    // which cannot see it where this is inlined before an index into m_stages.
    bool IsStageBelowLimit(int nStage) const { return nStage < m_nStageCount && nStage < kMaxStages; }
    // A negative stage means the active one, which is -1 on a context without stages.
    int ResolveStage(int nStage) const { return nStage < 0 ? m_nActiveStage : nStage; }
    // Logs a stage at or beyond the limit in the caller's scope; false for it.
    bool IsStageInRange(int nStage, const LogScope& scope) const;
    void ReportDuplicateTexture(int nStage, GLuint texture) const;
    // While logging, the stage operations write their records, then do the work of SwitchStage or
    // BindStageTexture, which is all there is to them with logging off.
    bool LoggedSetActiveStage(int nStage);
    bool LoggedBindTexture(int nStage, GLuint texture);
    bool SwitchStage(int nStage);
    bool BindStageTexture(int nStage, GLuint texture);
    // The GL side of a stale record.
    bool SendActiveStage(int nStage);
    bool SendStageTexture(int nStage, GLuint texture);
    void SendFramebuffer(const GLFrameBufferObject* pFramebuffer, GLenum target);
    void SendBuffer(GLenum target, const GLBuffer* pBuffer);
    void SendProgram(const GLShader* pShader);

    // True when a record that a bind on target sets was stale; every such record now holds
    // pFramebuffer.
    bool UpdateFramebuffers(GLFrameBufferObject* pFramebuffer, GLenum target);
    void ReportFramebufferBindDrift(const GLFrameBufferObject* pFramebuffer, GLenum target) const;
    // The slot of a target's running query; null for a target other than GL_SAMPLES_PASSED and
    // GL_TIME_ELAPSED.
    GLQueryObject** QuerySlot(GLenum target);

    static const BufferTarget s_aBufferTargets[4];

    const ARBHelper& m_gl;
    int m_nStageCount = 0;
    int m_nActiveStage = 0;
    GLTextureStage m_stages[kMaxStages] = {};
    unsigned long long m_nBindCounter = 0;
    GLFrameBufferObject* m_pFramebuffer = nullptr;
    GLFrameBufferObject* m_pDrawFramebuffer = nullptr;
    GLFrameBufferObject* m_pReadFramebuffer = nullptr;
    GLQueryObject* m_pSamplesQuery = nullptr;
    GLQueryObject* m_pTimeQuery = nullptr;
    GLShader* m_pCurrentShader = nullptr;
    GLBuffer* m_pArrayBuffer = nullptr;
    GLBuffer* m_pElementBuffer = nullptr;
    GLBuffer* m_pPackBuffer = nullptr;
    GLBuffer* m_pUnpackBuffer = nullptr;
};

// ---- The inline part: with logging off, the whole of a bind whose value is recorded. -------------

inline const BindingRecord::BufferTarget* BindingRecord::FindBufferTarget(GLenum target)
{
    for (const BufferTarget& entry : s_aBufferTargets)
        if (entry.target == target)
            return &entry;
    return nullptr;
}

inline bool BindingRecord::SwitchStage(int nStage)
{
    if (nStage < 0 || !IsStageBelowLimit(nStage))
        return false;
    return UpdateBinding(m_nActiveStage, nStage, [this, nStage] { return SendActiveStage(nStage); });
}

// A stage beyond the limit, or the active stage of a context without stages, binds nothing and is
// not refused.
inline bool BindingRecord::BindStageTexture(int nStage, GLuint texture)
{
    const int nResolved = ResolveStage(nStage);
    if (!IsStageBelowLimit(nStage) || nResolved < 0)
        return true;
    bool bSwitched = true;
    // The record follows the request even when the unit switch fails: the caller learns of the miss
    // from the result.
    UpdateBinding(m_stages[nResolved].nTexture, texture, [&] {
        bSwitched = SendStageTexture(nResolved, texture);
        return true;
    });
    return bSwitched;
}

inline void BindingRecord::BindFramebuffer(GLFrameBufferObject* pFramebuffer, GLenum target)
{
    if (UpdateFramebuffers(pFramebuffer, target))
        SendFramebuffer(pFramebuffer, target);
    if (g_bDynamicLog)
        ReportFramebufferBindDrift(pFramebuffer, target);
}

// With EXT_framebuffer_blit GL_FRAMEBUFFER sets both bindings with one call, so the draw and read
// records only collect whether either is stale; other targets set neither.
inline bool BindingRecord::UpdateFramebuffers(GLFrameBufferObject* pFramebuffer, GLenum target)
{
    bool bStale = false;
    const auto markStale = [&bStale] { return bStale = true; };
    if (!m_gl.m_bFramebufferBlit)
    {
        UpdateBinding(m_pFramebuffer, pFramebuffer, markStale);
        return bStale;
    }
    if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER)
        UpdateBinding(m_pDrawFramebuffer, pFramebuffer, markStale);
    if (target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER)
        UpdateBinding(m_pReadFramebuffer, pFramebuffer, markStale);
    return bStale;
}

inline bool BindingRecord::BindBuffer(GLenum target, GLBuffer* pBuffer)
{
    // Without either buffer extension every target's capability is missing.
    const BufferTarget* pTarget = FindBufferTarget(target);
    if (!pTarget || !(m_gl.*pTarget->pbCapability) || !m_gl.glBindBufferARB)
        return false;
    return UpdateBinding(this->*pTarget->ppBuffer, pBuffer, [&] {
        SendBuffer(target, pBuffer);
        return true;
    });
}

inline bool BindingRecord::UseProgram(GLShader* pShader)
{
    // A context whose table never found the shader-object entry points cannot switch programs.
    if (!m_gl.glUseProgramObjectARB)
        return false;
    return UpdateBinding(m_pCurrentShader, pShader, [&] {
        SendProgram(pShader);
        return true;
    });
}
