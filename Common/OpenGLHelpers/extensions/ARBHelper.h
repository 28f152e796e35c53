// ARBHelper: one rendering context's extension entry points and capability flags. A plain record
// with no virtual operations, copied whole into every wrapper made on the context, so that their GL
// calls go to the entry points of the context they were made on.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

struct IGlobalLogger;

class ARBHelper
{
public:
    ARBHelper() = default;

    // Loads every entry point and flag for the context current on this thread. Refuses, as
    // redundant, a record that already found glCreateShaderObjectARB. False when one of the four core
    // groups (shader objects, framebuffer objects, multitexture, blending) is missing; pLogger (may be
    // null) receives the warnings.
    bool Update(IGlobalLogger* pLogger);

    // Whole-word test against the current context's extension string.
    static bool IsExtensionSupported(const char* pszName);
    // The current context's GL_VERSION as a number (2.1 for "2.1 Mesa"); 0 without a context.
    static double ReadGLVersion();

    // Drains pending GL errors, at most 20; true when there was at least one.
    static bool ClearGLErrors();
    // True when no GL error is pending; reads at most 20.
    static bool CheckGLErrors();

    // Where a framebuffer is bound to render into it or to read from it: the separate targets when the
    // context can blit, the one framebuffer target otherwise.
    GLenum DrawFramebufferTarget() const { return m_bFramebufferBlit ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER; }
    GLenum ReadFramebufferTarget() const { return m_bFramebufferBlit ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER; }

    // ARB_shader_objects
    PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = {};
    PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = {};
    PFNGLSHADERSOURCEARBPROC glShaderSourceARB = {};
    PFNGLCOMPILESHADERARBPROC glCompileShaderARB = {};
    PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = {};
    PFNGLATTACHOBJECTARBPROC glAttachObjectARB = {};
    PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = {};
    PFNGLLINKPROGRAMARBPROC glLinkProgramARB = {};
    PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB = {};
    PFNGLGETACTIVEUNIFORMARBPROC glGetActiveUniformARB = {};
    PFNGLGETINFOLOGARBPROC glGetInfoLogARB = {};
    PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = {};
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
    // EXT_framebuffer_object
    PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = {};
    PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = {};
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = {};
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT = {};
    PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT = {};
    PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT = {};
    PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT = {};
    PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT = {};
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT = {};
    PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT = {};
    // EXT_framebuffer_blit, EXT_framebuffer_multisample
    PFNGLBLITFRAMEBUFFEREXTPROC glBlitFramebufferEXT = {};
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC glRenderbufferStorageMultisampleEXT = {};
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

    bool m_bShaderObjects = {};
    bool m_bFramebufferObject = {};
    bool m_bMultitexture = {};
    bool m_bBlendColor = {};
    bool m_bBlendMinmax = {};
    bool m_bBlendFuncSeparate = {};
    bool m_bBlendEquationSeparate = {};
    bool m_bFramebufferBlit = {};
    bool m_bFramebufferMultisample = {};
    bool m_bOcclusionQuery = {};
    bool m_bTimerQuery = {};
    // The pixel pack and unpack bindings, named by an extension or core.
    bool m_bPixelBufferObject = {};
    bool m_bVertexBufferObject = {};
    bool m_bVertexProgram = {};
    bool m_bATIMeminfo = {};
    bool m_bNVXGpuMemoryInfo = {};
    bool m_bDrawInstanced = {};
    bool m_bGeometryShader4 = {};
    bool m_bGPUAssociationAMD = {};
    bool m_bHalfFloatVertex = {};
    // Half floats as pixel data of uploads and read-backs, apart from the vertex extension's attributes.
    bool m_bHalfFloatPixel = {};

private:
    bool LoadShaderObjects();
    bool LoadFramebufferObject();
    bool LoadFramebufferBlit();
    bool LoadFramebufferMultisample();
    bool LoadMultitexture();
    bool LoadBlending();
    bool LoadOcclusionQuery();
    bool LoadTimerQuery();
    bool LoadVertexBufferObject();
    bool LoadVertexProgram();
    bool LoadDrawInstanced();
    bool LoadGeometryShader4();
    bool LoadGPUAssociationAMD();
    static bool HasPixelBufferBindings();
};
