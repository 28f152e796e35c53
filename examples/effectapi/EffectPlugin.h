// The effect interface of the example host: every effect DLL exports two cdecl functions. The host
// asks DescribeEffect once, after loading the DLL, for the effect's name and parameters, and calls
// RenderEffect once per frame on the thread that has the frame's context current. The effect takes
// what it needs from Warden's resource manager on that context and gives it all back before returning,
// except the output texture, which the host reads and then gives back with ReleaseTexture.
//
// Both are cdecl: a cdecl C function is exported under its plain name by every Windows compiler,
// where a stdcall one would be decorated (RenderEffect@12) by some. EffectCall.h gives an effect both
// entry points from a description and one render function.
#pragma once

#include "Warden.h"

// The version of this interface; an effect reports the one it was built with.
#define EFFECT_INTERFACE_VERSION 2

enum EffectParameterType
{
    EFFECT_PARAMETER_FLOAT = 0,
    EFFECT_PARAMETER_INT = 1 // its values are whole numbers
};

// One parameter of an effect; the host passes every parameter's value in each frame.
struct EffectParameter
{
    const char* pszName; // letters, digits and underscores; unique within the effect
    int nType;           // EffectParameterType
    float fDefault;      // within the range
    float fMinimum;
    float fMaximum;
};

struct EffectDescription
{
    int nInterfaceVersion; // EFFECT_INTERFACE_VERSION
    const char* pszName;   // how the host's options and reports name the effect
    const EffectParameter* pParameters;
    int nParameters;
};

// One frame of work for an effect.
struct EffectFrame
{
    IGLContext* pContext;        // current on the calling thread; every object is made on it
    const TextureHandle* pInput; // the image to process, a texture of pContext's share group
    int nWidth;                  // the size the output texture must have
    int nHeight;
    const float* pValues; // one per parameter, in the description's order, each within its range
    int nValues;
};

// The room RenderEffect has for its reason, the terminating zero included.
#define EFFECT_REASON_BYTES 256

// The effect's description, which lives as long as the DLL is loaded.
typedef const EffectDescription*(__cdecl* PFN_DescribeEffect)();

// Renders the frame into a texture from the manager, of the frame's size, and hands it over in
// *pOutput. False when anything failed, with *pOutput empty, nothing held back and the reason in
// pszReason (EFFECT_REASON_BYTES of room).
typedef bool(__cdecl* PFN_RenderEffect)(const EffectFrame* pFrame, TextureHandle* pOutput, char* pszReason);

#define EFFECT_DESCRIBE_ENTRY_POINT "DescribeEffect"
#define EFFECT_RENDER_ENTRY_POINT "RenderEffect"
