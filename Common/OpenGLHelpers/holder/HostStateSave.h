// HostStateSave: a host context's GL state, saved before a plug-in works on the context and put back
// afterwards. Only the holder of a borrowed context has one (GLContextHolder::SaveHostState).
#pragma once

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"
#include "Common/OpenGLHelpers/holder/BindingRecord.h"
#include "Common/OpenGLHelpers/holder/GLTextureStage.h"
#include "Common/OpenGLHelpers/holder/PixelStoreGuard.h"

#include <optional>

class GLStateCache;

// Save and Restore run with the host's context current and gl loaded for it. Both leave the holder's
// records describing GL afterwards: Save the known state it sets, Restore no wrapper bound.
class HostStateSave
{
public:
    // gl: the extension table of the host's context, which outlives the save.
    explicit HostStateSave(const ARBHelper& gl) : m_gl(gl) {}

    HostStateSave(const HostStateSave&) = delete;
    HostStateSave& operator=(const HostStateSave&) = delete;

    void Save(BindingRecord& bindings, GLStateCache& stateCache);
    void Restore(BindingRecord& bindings, GLStateCache& stateCache);

private:
    // The texture matrix stack that Save pushes and Restore pops, per stage.
    struct TextureMatrixLimits;
    // A buffer target and the member that holds the host's binding of it.
    struct SavedBufferBinding
    {
        GLenum target;
        GLint HostStateSave::*pnSaved;
    };
    static const SavedBufferBinding s_aSavedBufferBindings[4];

    void SaveStageBindings(const TextureMatrixLimits& limits, BindingRecord& bindings);
    void RestoreStageBindings(const TextureMatrixLimits& limits, BindingRecord& bindings);
    void SaveFramebufferBindings();
    void RestoreFramebufferBindings();
    void SaveProgram();
    const BindingRecord::BufferTarget* SupportedBufferTarget(GLenum target) const;
    void SaveBufferBindings();
    void RestoreBufferBindings();

    const ARBHelper& m_gl;
    // The host's pixel-store state, held from Save to Restore.
    std::optional<PixelStoreGuard> m_hostPack;
    std::optional<PixelStoreGuard> m_hostUnpack;
    // The host's state while a plug-in works on its context: GL names and enumerants.
    GLTextureStage m_savedStages[BindingRecord::kMaxStages] = {};
    GLint m_savedFramebuffer = 0;
    GLint m_savedDrawFramebuffer = 0;
    GLint m_savedReadFramebuffer = 0;
    GLint m_savedProgram = 0;
    GLint m_savedArrayBuffer = 0;
    GLint m_savedElementBuffer = 0;
    GLint m_savedPackBuffer = 0;
    GLint m_savedUnpackBuffer = 0;
    GLint m_savedMatrixMode = GL_MODELVIEW;
    GLint m_savedActiveTexture = 0;
};
