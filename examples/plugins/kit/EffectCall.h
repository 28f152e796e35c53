// The objects one RenderEffect call takes from Warden's resource manager on the frame's context, and
// their return when the call ends: every program and texture goes back to the cache, except the one
// texture handed over to the host as the output. Each object taken is counted as made or reused.
#pragma once

#include "EffectPlugin.h"
#include "ProgramSource.h"

#include <deque>
#include <vector>

class EffectCall
{
public:
    // Takes a reference on the manager for the call; the host holds its own for the whole run, so the
    // cache outlives the call.
    EffectCall(const EffectFrame& frame, EffectCounts& counts);
    ~EffectCall();
    EffectCall(const EffectCall&) = delete;
    EffectCall& operator=(const EffectCall&) = delete;

    // The frame's parameters as T, or null when the frame is incomplete or its parameters are not a T.
    template <typename T>
    static const T* ParametersOf(const EffectFrame* pFrame)
    {
        return IsComplete(pFrame) && pFrame->nParameterBytes == static_cast<int>(sizeof(T))
                   ? static_cast<const T*>(pFrame->pParameters)
                   : nullptr;
    }

    // A program from the cache; null when it does not build.
    IGLShader* TakeProgram(const ProgramSource& vertex, const ProgramSource& fragment);

    // A texture of the frame's output size; null on failure. The name lets the cache say through
    // pbNeedsData whether it was reused.
    TextureHandle* TakeTexture(const char* pszName, int nPixelFormat);

    // Renders into the target with the program current.
    bool BeginPass(TextureHandle* pTarget, IGLShader* pProgram);

    // Points the program's sampler at the source, sampled at whole texels: nearest, edges repeated.
    static bool Sample(IGLShader* pProgram, const char* pszSampler, const TextureHandle& source);

    // Covers the target of the pass with one quad whose texture coordinates run from 0 to 1.
    void DrawQuad(const TextureHandle& target);

    // Moves the texture out of the call's care into *pOutput.
    void HandOver(TextureHandle* pTexture, TextureHandle* pOutput);

    // The vertex stage of every pass: positions in clip space, texture coordinates passed on.
    static const char QUAD_VERTEX_SHADER[];

private:
    static bool IsComplete(const EffectFrame* pFrame);
    void CountProgram(IGLShader* pProgram);

    IResourceWarden* m_pWarden;
    IGLContext* m_pContext;
    int m_nWidth;
    int m_nHeight;
    EffectCounts& m_counts;
    // A deque, so that the handles given out stay where they are as more are taken.
    std::deque<TextureHandle> m_textures;
    std::vector<IGLShader*> m_programs;
};
