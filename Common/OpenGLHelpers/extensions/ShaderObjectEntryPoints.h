// ShaderObjectEntryPoints: the shader-object entry points (ARB_shader_objects), one part of a
// context's extension table (ARBHelper), in the table's storage order; null until ARBHelper::Update
// loads them.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

// Holds one pointer per entry point, null-initialised so that callers can test a pointer before
// calling through it; a call through a null one would crash. BindingRecord::UseProgram tests
// glUseProgramObjectARB this way and refuses the switch when it is null, and SendProgram then
// calls it with the shader's name, or 0 for no program.
struct ShaderObjectEntryPoints
{
    // ARB_shader_objects
    PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = {};
    PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = {};
    PFNGLSHADERSOURCEARBPROC glShaderSourceARB = {};
    PFNGLCOMPILESHADERARBPROC glCompileShaderARB = {};
    PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = {};
    PFNGLATTACHOBJECTARBPROC glAttachObjectARB = {};
    PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = {};
    PFNGLLINKPROGRAMARBPROC glLinkProgramARB = {};
    // Comes from the assembly-program extensions; objects made with glCreateShaderObjectARB or
    // glCreateProgramObjectARB are deleted through glDeleteObjectARB.
    PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB = {};
    PFNGLGETACTIVEUNIFORMARBPROC glGetActiveUniformARB = {};
    PFNGLGETINFOLOGARBPROC glGetInfoLogARB = {};
    PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = {};
    // GL answers -1 for a name that is no active uniform, and the glUniform calls silently ignore
    // location -1.
    PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB = {};
    PFNGLUNIFORM1FARBPROC glUniform1fARB = {};
    PFNGLUNIFORM2FARBPROC glUniform2fARB = {};
    PFNGLUNIFORM3FARBPROC glUniform3fARB = {};
    PFNGLUNIFORM4FARBPROC glUniform4fARB = {};
    PFNGLUNIFORM1IARBPROC glUniform1iARB = {};
    PFNGLUNIFORM2IARBPROC glUniform2iARB = {};
    PFNGLUNIFORM3IARBPROC glUniform3iARB = {};
    PFNGLUNIFORM4IARBPROC glUniform4iARB = {};
    PFNGLUNIFORMMATRIX2FVARBPROC glUniformMatrix2fvARB = {};
    PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB = {};
    PFNGLUNIFORMMATRIX4FVARBPROC glUniformMatrix4fvARB = {};
    PFNGLGETATTRIBLOCATIONARBPROC glGetAttribLocationARB = {};
};
