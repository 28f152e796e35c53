// VertexEntryPoints: the buffer, vertex-attribute, instancing, geometry-shader and GPU-association
// entry points (ARB_vertex_buffer_object, ARB_vertex_program, EXT_draw_instanced,
// EXT_geometry_shader4, WGL_AMD_gpu_association), one part of a context's extension table (ARBHelper),
// in the table's storage order; null until ARBHelper::Update loads them.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

struct VertexEntryPoints
{
    // ARB_vertex_buffer_object
    PFNGLGENBUFFERSARBPROC glGenBuffersARB = {};
    PFNGLBINDBUFFERARBPROC glBindBufferARB = {};
    PFNGLBUFFERDATAARBPROC glBufferDataARB = {};
    PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB = {};
    PFNGLGETBUFFERSUBDATAARBPROC glGetBufferSubDataARB = {};
    PFNGLMAPBUFFERARBPROC glMapBufferARB = {};
    PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB = {};
    PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = {};
    // ARB_vertex_program
    PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB = {};
    PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB = {};
    PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB = {};
    PFNGLBINDATTRIBLOCATIONARBPROC glBindAttribLocationARB = {};
    PFNGLGETPROGRAMIVARBPROC glGetProgramivARB = {};
    // EXT_draw_instanced, EXT_geometry_shader4
    PFNGLDRAWARRAYSINSTANCEDEXTPROC glDrawArraysInstancedEXT = {};
    PFNGLDRAWELEMENTSINSTANCEDEXTPROC glDrawElementsInstancedEXT = {};
    PFNGLPROGRAMPARAMETERIEXTPROC glProgramParameteriEXT = {};
    // AMD GPU association (video memory size)
    PFNWGLGETGPUIDSAMDPROC wglGetGPUIDsAMD = {};
    PFNWGLGETGPUINFOAMDPROC wglGetGPUInfoAMD = {};
};
