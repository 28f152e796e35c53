// The example host's plug-in interface: every effect DLL exports one function, RenderEffect, that the
// host calls once per frame on the thread that has the frame's context current. The effect takes what
// it needs from Warden's resource manager on that context and gives it all back before returning,
// except the output texture, which the host reads and then gives back with ReleaseTexture.
//
// RenderEffect is cdecl: a cdecl C function is exported under its plain name by every Windows
// compiler, where a stdcall one would be decorated (RenderEffect@12) by some.
#pragma once

#include "Warden.h"

// One frame of work for an effect.
struct EffectFrame
{
    IGLContext* pContext;        // current on the calling thread; every object is made on it
    const TextureHandle* pInput; // the image to process, a texture of pContext's share group
    int nWidth;                  // size of the output texture
    int nHeight;
    const void* pParameters;     // the effect's parameter struct (BlurParameters, GradeParameters)
    int nParameterBytes;         // its size, which the effect checks
};

// What one call took from the manager: objects it made anew and objects the cache served.
struct EffectCounts
{
    int nTexturesMade;
    int nTexturesReused;
    int nProgramsMade;
    int nProgramsReused;
};

// Renders the frame into a texture from the manager and hands it over in *pOutput; adds what it took
// to *pCounts. False, with *pOutput empty and nothing held back, when anything failed.
typedef bool(__cdecl* PFN_RenderEffect)(const EffectFrame* pFrame, TextureHandle* pOutput, EffectCounts* pCounts);

#define EFFECT_ENTRY_POINT "RenderEffect"
