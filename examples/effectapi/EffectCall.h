// The effect kit: the objects one RenderEffect call takes from Warden's resource manager on the frame's
// context, and their return when the call ends: every program and texture goes back to the cache,
// except the one texture handed over to the host as the output. A failure leaves its reason for the
// host, and an exception thrown by the effect is caught and becomes the reason. The pipeline state
// the call finds on the context is put back when it ends.
//
// An effect defines its description and one render function and exports both entry points with
//     WARDEN_EFFECT(kDescription, Render)
// where Render is bool(EffectCall& call, const float* pValues).
//
// The kit uses no C or C++ library, so that it also builds into a DLL without a C runtime; built without
// exceptions, it has none to catch.
#pragma once

#include "EffectPlugin.h"
#include "PassState.h"
#include "ProgramSource.h"

class EffectCall
{
public:
    typedef bool (*Render)(EffectCall& call, const float* pValues);

    // What one call may take.
    static const int MAX_TEXTURES = 16;
    static const int MAX_PROGRAMS = 8;

    // The whole of one RenderEffect call: checks the frame against the description, runs render and
    // hands over the texture it chose, or returns false with the reason written.
    static bool Run(const EffectDescription& description, const EffectFrame* pFrame, TextureHandle* pOutput,
                    char* pszReason, Render render) noexcept;

    // A program from the cache; null when it does not build, with the reason noted: the stage that does
    // not compile, or the link, with GL's log.
    IGLShader* TakeProgram(const ProgramSource& vertex, const ProgramSource& fragment);

    // A texture of the given size, or of the frame's output size for 0 x 0; null, with the reason noted,
    // on failure. The name lets the cache serve the same texture to the next frame.
    TextureHandle* TakeTexture(const char* pszName, int nPixelFormat, int nWidth = 0, int nHeight = 0);

    // Renders into the target with the program current, from the state PassState::Begin sets: no
    // scissor, depth, stencil or alpha test, no blending, culling or logic operation, every colour
    // channel. A pass that wants blending (or any of them) enables it after this.
    bool BeginPass(TextureHandle* pTarget, IGLShader* pProgram);

    // Points the program's sampler at the source, sampled at whole texels: nearest, edges repeated.
    bool Sample(IGLShader* pProgram, const char* pszSampler, const TextureHandle& source);

    // Covers the target of the pass with one quad whose texture coordinates run from 0 to 1.
    void DrawQuad(const TextureHandle& target);

    // Chooses a texture the call took as its output, handed to the host when render returns true; one
    // that no pass drew into is refused then, with the reason noted.
    void HandOver(TextureHandle* pTexture);

    // Notes the reason (the first one noted stays) and returns false.
    bool Fail(const char* pszReason);

    const EffectFrame& Frame() const { return m_frame; }

    // The vertex stage of every pass: positions in clip space, texture coordinates passed on.
    static const char QUAD_VERTEX_SHADER[];

private:
    EffectCall(const EffectFrame& frame, char* pszReason);
    ~EffectCall();
    EffectCall(const EffectCall&) = delete;
    EffectCall& operator=(const EffectCall&) = delete;

    static bool IsComplete(const EffectFrame* pFrame, const EffectDescription& description);
    static bool RunCaught(const EffectFrame& frame, TextureHandle* pOutput, char* pszReason, Render render);
    static bool RunRender(const EffectFrame& frame, TextureHandle* pOutput, char* pszReason, Render render);
    bool Finish(bool bRendered, TextureHandle* pOutput);
    // The index of a texture the call took; -1 for any other.
    int IndexOf(const TextureHandle* pTexture) const;

    IResourceWarden* m_pWarden;
    const EffectFrame& m_frame;
    char* m_pszReason;
    // Read before any pass changes it, put back after every object has gone back.
    PassState m_hostState;
    // Fixed places, so that the handles given out stay where they are as more are taken.
    TextureHandle m_aTextures[MAX_TEXTURES];
    bool m_abDrawnInto[MAX_TEXTURES];
    int m_nTextures;
    IGLShader* m_apPrograms[MAX_PROGRAMS];
    int m_nPrograms;
    TextureHandle* m_pOutput;
};

// The two entry points of an effect DLL over its description and render function.
#define WARDEN_EFFECT(description, render)                                                                  \
    extern "C" __declspec(dllexport) const EffectDescription* __cdecl DescribeEffect() { return &(description); } \
    extern "C" __declspec(dllexport) bool __cdecl RenderEffect(const EffectFrame* pFrame, TextureHandle* pOutput,  \
                                                               char* pszReason)                              \
    {                                                                                                       \
        return EffectCall::Run((description), pFrame, pOutput, pszReason, (render));                       \
    }
