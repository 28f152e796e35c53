// StateEntryPoints: the texture-unit, blending and query entry points (ARB_multitexture, the blend
// extensions, ARB_occlusion_query, EXT_timer_query), one part of a context's extension table
// (ARBHelper), in the table's storage order; null until ARBHelper::Update loads them.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

struct StateEntryPoints
{
    // ARB_multitexture
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = {};
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = {};
    // blending
    PFNGLBLENDCOLOREXTPROC glBlendColorEXT = {};
    PFNGLBLENDEQUATIONEXTPROC glBlendEquationEXT = {};
    PFNGLBLENDFUNCSEPARATEEXTPROC glBlendFuncSeparateEXT = {};
    PFNGLBLENDEQUATIONSEPARATEEXTPROC glBlendEquationSeparateEXT = {};
    // ARB_occlusion_query, EXT_timer_query
    PFNGLGENQUERIESARBPROC glGenQueriesARB = {};
    PFNGLDELETEQUERIESARBPROC glDeleteQueriesARB = {};
    PFNGLBEGINQUERYARBPROC glBeginQueryARB = {};
    PFNGLENDQUERYARBPROC glEndQueryARB = {};
    PFNGLGETQUERYOBJECTIVARBPROC glGetQueryObjectivARB = {};
    PFNGLGETQUERYOBJECTI64VEXTPROC glGetQueryObjecti64vEXT = {};
};
