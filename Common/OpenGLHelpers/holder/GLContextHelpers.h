// GLContextHolder: one rendering context the library works with: its extension table, its validity,
// its limits and video memory, its share group and the road by which its GL names are deleted, and
// the records it owns of the state the library changes on it.
#pragma once

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"
#include "Common/OpenGLHelpers/holder/BindingRecord.h"
#include "Common/OpenGLHelpers/holder/ClosedInterface.h"
#include "Common/OpenGLHelpers/holder/GLStateCache.h"
#include "Common/OpenGLHelpers/holder/PixelStoreRecord.h"
#include "GLContext.h"
#include "IGLContext.h"
#include "log/DynamicLog.h"

#include <memory>
#include <vector>

class GLBuffer;
class GLFrameBufferObject;
class GLQueryObject;
class GLShader;
class HostStateSave;
class LogScope;
class ShareGroup;

// What the cache guarantees: with nothing but the holder changing the state it records, a bind of
// what is already bound, an active-stage switch to the active stage and a repeated read of a cached
// state name make no GL call. While logging is on, reads and binds are compared with GL and any
// drift is logged (never repaired). Those binds and reads are inline, here and in the records'
// headers, so that with logging off one that changes nothing costs a compare and no call; the work
// behind a stale record, the drift checks and the logging are in BindingRecord.cpp and GLStateCache.cpp.
class GLContextHolder final : public ClosedInterface<IGLContext>, public ARBHelper
{
public:
    GLContextHolder();
    // Releases nothing: the owner deletes the GL context, and the wrappers the cache points to are
    // the resource cache's. Leaves the table of holders.
    ~GLContextHolder();

    GLContextHolder(const GLContextHolder&) = delete;
    GLContextHolder& operator=(const GLContextHolder&) = delete;

    // IGLContext
    GLContext* STDMETHODCALLTYPE GetContext() noexcept override;
    bool STDMETHODCALLTYPE MakeCurrent() noexcept override;
    ARBHelper* STDMETHODCALLTYPE GetARBHelper() noexcept override;
    bool STDMETHODCALLTYPE GetIntegerv(GLenum name, GLint* pValues, int) noexcept override
    {
        return CachedGet(name, pValues);
    }
    bool STDMETHODCALLTYPE GetFloatv(GLenum name, GLfloat* pValues, int) noexcept override
    {
        return CachedGet(name, pValues);
    }
    bool STDMETHODCALLTYPE Enable(GLenum capability) noexcept override;
    bool STDMETHODCALLTYPE Disable(GLenum capability) noexcept override;
    bool STDMETHODCALLTYPE SetBlendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) noexcept override
    {
        return Bracketed([&] { m_stateCache.SetBlendColor(r, g, b, a); });
    }
    bool STDMETHODCALLTYPE SetBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) noexcept override
    {
        return Bracketed([&] { m_stateCache.SetBlendEquationSeparate(modeRGB, modeAlpha); });
    }
    bool STDMETHODCALLTYPE SetBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                                GLenum dstAlpha) noexcept override
    {
        return Bracketed([&] { m_stateCache.SetBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha); });
    }
    bool STDMETHODCALLTYPE UseShader(IGLShader* pShader) noexcept override;
    bool STDMETHODCALLTYPE BindBuffer(GLenum target, IGLBuffer* pBuffer) noexcept override;
    bool STDMETHODCALLTYPE GetAvailableVideoMemory(int* pnKilobytes) noexcept override;

    // False, changing nothing, for a context without an HGLRC or when memory runs out. The holder is
    // then alone in a share group of its own, until it joins another one.
    bool SetContext(const GLContext& context);
    GLContext GetGLContext() const { return m_context; }

    // Share groups: the registry of contexts joins a context made to share another's names to that
    // context's group. Throws std::bad_alloc with nothing changed.
    void JoinShareGroup(const std::shared_ptr<ShareGroup>& pGroup);
    const std::shared_ptr<ShareGroup>& GetShareGroup() const { return m_pShareGroup; }
    bool SharesNamesWith(const GLContextHolder& other) const { return m_pShareGroup == other.m_pShareGroup; }
    // The holder of the context current on this thread when it is of this holder's group; null
    // otherwise (no GL call may then touch an object of the group).
    GLContextHolder* CurrentHolderOfGroup() const;

    // The one road by which a GL name is deleted, with this holder's context current: unbound where
    // this context binds it, deleted, and forgotten by every record that could still name it, in
    // every holder of the share group for the kinds GL shares (GL gives the name out again while
    // another context still binds the old object), in this holder alone for the others.
    // nBoundStage: the stage this holder was last asked to bind the texture on, or -1.
    void DeleteTexture(GLuint texture, int nBoundStage);
    void DeleteBuffer(const GLBuffer& buffer);
    void DeleteProgram(const GLShader& shader);
    void DeleteQuery(const GLQueryObject& query);
    void DeleteFramebuffer(const GLFrameBufferObject& framebuffer);
    void DeleteRenderbuffer(GLuint renderbuffer);
    // The framebuffers made on this context, whose attachment records a deleted texture leaves.
    // Added is false when memory runs out.
    bool AddFramebuffer(GLFrameBufferObject* pFramebuffer);
    void RemoveFramebuffer(const GLFrameBufferObject* pFramebuffer);

    // Makes our own context current (an external one must be current already), loads the extension
    // table, resets the records, finds the stage limit and the video memory, and decides whether the
    // context is good enough. True when it is. An external context's holder first makes the area its
    // host's state is saved in; when memory for it runs out, false with the holder left as it was.
    bool Initialize(bool bExternal);
    bool IsValid() const { return m_bValid; }
    bool IsInitialized() const { return m_bInitialized; }
    bool IsExternal() const { return m_bExternal; }
    void DetectVideoMemory();
    int GetTotalVideoMemory() const { return m_nVideoMemoryKB; } // kilobytes; -1: the driver told none
    // Whether GetAvailableVideoMemory has an answer on this context.
    bool ReportsFreeMemory() const { return m_bNVXGpuMemoryInfo || m_bATIMeminfo; }
    int GetMaxTextureStageCount() const { return m_bindings.StageCount(); }
    // The largest texture side and render-buffer side the context takes; 0 before Initialize.
    GLint GetMaxTextureSize() const { return m_nMaxTextureSize; }
    GLint GetMaxRenderbufferSize() const { return m_nMaxRenderbufferSize; }
    // The stage the record holds as the active texture unit; -1 on a context without stages.
    int GetActiveTextureStage() const { return m_bindings.ActiveStage(); }

    // The version number the log reports, from a date in the compiler's __DATE__ form
    // ("Oct  2 2015" gives 151002); 0 for a string shorter than that form.
    static int VersionFromBuildDate(const char* pszDate);

    // Texture stages. A negative stage means the active one; stages at or beyond the limit are
    // logged and bind nothing.
    GLuint GetActiveTextureId(int nStage) { return m_bindings.TextureOnStage(nStage); }
    bool SetActiveTextureStage(int nStage) { return m_bValid && m_bindings.SetActiveStage(nStage); }
    bool BindTexture(int nStage, GLuint texture) { return m_bValid && m_bindings.BindTexture(nStage, texture); }
    // The first empty stage, else the least recently bound one. Binds nothing.
    int GetUnusedTextureStage() { return m_bindings.UnusedStage(); }
    // After glDeleteTextures on a context of the group: GL has unbound the texture from every unit of
    // the deleting context and gives the name out again, so the records drop it, without a GL call.
    void ForgetTexture(GLuint texture) { m_bindings.ForgetTexture(texture); }

    // Framebuffers (null: the default framebuffer). Draw and read targets are recorded apart when the
    // context has EXT_framebuffer_blit.
    bool BindFramebuffer(GLFrameBufferObject* pFramebuffer, GLenum target);
    GLFrameBufferObject* GetFramebuffer(GLenum target) { return m_bindings.Framebuffer(target); }
    // Whether a framebuffer is bound on any target, as the holder recorded it.
    bool HasFramebufferBound() const { return m_bindings.HasFramebufferBound(); }
    // After the framebuffer's GL name was deleted with this context current (GL falls back to 0).
    void ForgetFramebuffer(const GLFrameBufferObject* pFramebuffer) { m_bindings.ForgetFramebuffer(pFramebuffer); }

    // Buffers on GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER and
    // GL_PIXEL_UNPACK_BUFFER. Does not look at the holder's validity.
    bool BindBuffer(GLenum target, GLBuffer* pBuffer) { return m_bindings.BindBuffer(target, pBuffer); }
    GLBuffer* GetCurrentBuffer(GLenum target) { return m_bindings.Buffer(target); }
    // After the buffer's GL name was deleted on a context of the group (GL falls back to 0 there).
    void ForgetBuffer(const GLBuffer* pBuffer) { m_bindings.ForgetBuffer(pBuffer); }

    // The current program (null: none). Does not look at the holder's validity; false on a context
    // without the shader-object entry points.
    bool UseShader(GLShader* pShader) { return m_bindings.UseProgram(pShader); }
    GLShader* GetCurrentShader() const { return m_bindings.Program(); }
    // After the program was deleted on a context of the group.
    void ForgetShader(const GLShader* pShader) { m_bindings.ForgetShader(pShader); }

    // At most one running query per target, GL_SAMPLES_PASSED or GL_TIME_ELAPSED.
    bool BeginQuery(GLQueryObject* pQuery, GLenum target) { return m_bindings.BeginQuery(pQuery, target); }
    bool EndQuery(GLenum target) { return m_bindings.EndQuery(target); }
    // After the query's GL name was deleted: neither target records it as running.
    void ForgetQuery(const GLQueryObject* pQuery) { m_bindings.ForgetQuery(pQuery); }
    GLQueryObject* GetRunningQuery(GLenum target) { return m_bindings.RunningQuery(target); }

    // Around a plug-in's use of a host context, with that context current. SaveHostState records
    // the host's texture, framebuffer, program and buffer bindings, pushes its attribute, texture,
    // modelview and projection stacks, and leaves every one of those bindings at 0 and stage 0
    // active, which is what the record describes afterwards. RestoreHostState puts back the
    // bindings, pops the stacks, and leaves no wrapper recorded as bound, so that deleting one
    // later makes no bind call on the host's state. Both do nothing for a made context's holder (it
    // has no save area), for a holder that failed its validity test (its table may lack the entry
    // points) or whose context is not current here.
    void SaveHostState();
    void RestoreHostState();
    // The pack state the library left on this context, where it knows it (see PixelStoreRecord).
    PixelStoreRecord& PackStore() { return m_packStore; }

private:
    // The validity test and, while logging, the GL error bracket around work.
    template <typename Work>
    bool Bracketed(Work work);
    // A read answered from a filled entry, with logging off, makes no call; every other read goes to
    // ReadState.
    template <typename Value>
    bool CachedGet(GLenum name, Value* pValues);
    template <typename Value>
    bool ReadState(GLenum name, Value* pValues);

    // The stage count the records keep, at most BindingRecord::kMaxStages.
    int FindStageLimit();
    void FindSizeLimits();
    void ReadStageBindings();
    bool PassesValidityTest() const;
    void LogContextStrings(const LogScope& scope) const;

    // Makes the save area an external context's holder needs; false when memory runs out.
    bool MakeHostStateSave(bool bExternal);
    bool IsHostStateReachable() const;

    GLContext m_context;
    bool m_bValid;
    GLStateCache m_stateCache;
    PixelStoreRecord m_packStore;
    GLint m_nMaxTextureSize = 0;
    std::shared_ptr<ShareGroup> m_pShareGroup;
    std::vector<GLFrameBufferObject*> m_framebuffers;
    GLint m_nMaxRenderbufferSize = 0;
    BindingRecord m_bindings;
    int m_nVideoMemoryKB;
    bool m_bExternal;
    std::unique_ptr<HostStateSave> m_pHostState; // only an external context's holder has one
    bool m_bInitialized;
};

// ---- The holder's inline part: the validity test and error bracket around the records' work.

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

template <typename Value>
bool GLContextHolder::CachedGet(GLenum name, Value* pValues)
{
    if (g_bDynamicLog || !m_bValid || !pValues || !m_stateCache.CopyFilled(name, pValues))
        return ReadState(name, pValues);
    return true;
}

inline bool GLContextHolder::BindFramebuffer(GLFrameBufferObject* pFramebuffer, GLenum target)
{
    if (!m_bValid)
        return false;
    m_bindings.BindFramebuffer(pFramebuffer, target);
    return true;
}
