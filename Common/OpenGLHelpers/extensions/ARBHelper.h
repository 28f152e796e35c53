// ARBHelper: one rendering context's extension entry points and capability flags, in parts by the
// extensions they come from, laid out one after the other in the table's storage order. A plain record
// with no virtual operations, copied whole into every wrapper made on the context, so that their GL
// calls go to the entry points of the context they were made on.
#pragma once

#include "Common/OpenGLHelpers/extensions/CapabilityFlags.h"
#include "Common/OpenGLHelpers/extensions/FramebufferEntryPoints.h"
#include "Common/OpenGLHelpers/extensions/ShaderObjectEntryPoints.h"
#include "Common/OpenGLHelpers/extensions/StateEntryPoints.h"
#include "Common/OpenGLHelpers/extensions/VertexEntryPoints.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

struct IGlobalLogger;

class ARBHelper : public ShaderObjectEntryPoints,
                  public FramebufferEntryPoints,
                  public StateEntryPoints,
                  public VertexEntryPoints,
                  public CapabilityFlags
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
