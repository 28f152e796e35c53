// Loading of a context's extension entry points and capability flags, and the GL error drains used
// around GL work while logging.
#include "Common/OpenGLHelpers/extensions/ARBHelper.h"

#include "log/LogMessage.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <type_traits>

namespace
{
// Looks one entry point up and stores it, null included, so a loader that stops early leaves the
// entry points after the missing one as they were.
template <typename Function>
bool Resolve(Function& pfn, const char* pszName)
{
    pfn = reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(pszName)));
    return pfn != nullptr;
}

constexpr int kMaxErrorReads = 20;

// GL 2.1 made the pixel pack and unpack bindings core, so a driver may have them without naming an
// extension for them; before it they came as ARB_ or EXT_pixel_buffer_object.
constexpr double kPixelBuffersCoreVersion = 2.1;
} // namespace

// The && chains stop at the first entry point the driver does not export, as the loaders must.
#define RESOLVE(fn) Resolve(fn, #fn)

bool ARBHelper::IsExtensionSupported(const char* pszName)
{
    const char* pszList = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!pszList || !pszName || !*pszName)
        return false;
    const size_t nLength = std::strlen(pszName);
    for (const char* p = std::strstr(pszList, pszName); p; p = std::strstr(p + 1, pszName))
    {
        const bool bStartsWord = p == pszList || p[-1] == ' ';
        const bool bEndsWord = p[nLength] == '\0' || p[nLength] == ' ';
        if (bStartsWord && bEndsWord)
            return true;
    }
    return false;
}

// The decimal point of GL_VERSION is a point whatever the user's locale, so the number is read
// with the "English" numeric locale rather than the process's.
double ARBHelper::ReadGLVersion()
{
    const char* pszVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!pszVersion)
        return 0.0;
    std::unique_ptr<std::remove_pointer_t<_locale_t>, decltype(&_free_locale)> locale(
        _create_locale(LC_NUMERIC, "English"), &_free_locale);
    return locale ? _atof_l(pszVersion, locale.get()) : std::atof(pszVersion);
}

bool ARBHelper::HasPixelBufferBindings()
{
    return IsExtensionSupported("GL_ARB_pixel_buffer_object") || IsExtensionSupported("GL_EXT_pixel_buffer_object") ||
           ReadGLVersion() >= kPixelBuffersCoreVersion;
}

bool ARBHelper::LoadShaderObjects()
{
    return RESOLVE(glCreateShaderObjectARB) && RESOLVE(glCreateProgramObjectARB) && RESOLVE(glShaderSourceARB) &&
           RESOLVE(glCompileShaderARB) && RESOLVE(glGetObjectParameterivARB) && RESOLVE(glAttachObjectARB) &&
           RESOLVE(glDeleteObjectARB) && RESOLVE(glLinkProgramARB) && RESOLVE(glDeleteProgramsARB) &&
           RESOLVE(glGetActiveUniformARB) && RESOLVE(glGetInfoLogARB) && RESOLVE(glUseProgramObjectARB) &&
           RESOLVE(glGetUniformLocationARB) && RESOLVE(glUniform1fARB) && RESOLVE(glUniform2fARB) &&
           RESOLVE(glUniform3fARB) && RESOLVE(glUniform4fARB) && RESOLVE(glUniform1iARB) &&
           RESOLVE(glUniform2iARB) && RESOLVE(glUniform3iARB) && RESOLVE(glUniform4iARB) &&
           RESOLVE(glUniformMatrix2fvARB) && RESOLVE(glUniformMatrix3fvARB) && RESOLVE(glUniformMatrix4fvARB) &&
           RESOLVE(glGetAttribLocationARB) && IsExtensionSupported("GL_ARB_shader_objects");
}

bool ARBHelper::LoadFramebufferObject()
{
    return RESOLVE(glGenFramebuffersEXT) && RESOLVE(glBindFramebufferEXT) && RESOLVE(glFramebufferTexture2DEXT) &&
           RESOLVE(glCheckFramebufferStatusEXT) && RESOLVE(glDeleteFramebuffersEXT) &&
           RESOLVE(glGenRenderbuffersEXT) && RESOLVE(glBindRenderbufferEXT) && RESOLVE(glRenderbufferStorageEXT) &&
           RESOLVE(glFramebufferRenderbufferEXT) && RESOLVE(glDeleteRenderbuffersEXT) &&
           IsExtensionSupported("GL_EXT_framebuffer_object");
}

bool ARBHelper::LoadFramebufferBlit()
{
    return RESOLVE(glBlitFramebufferEXT) && IsExtensionSupported("GL_EXT_framebuffer_blit");
}

bool ARBHelper::LoadFramebufferMultisample()
{
    return RESOLVE(glRenderbufferStorageMultisampleEXT) && IsExtensionSupported("GL_EXT_framebuffer_multisample");
}

bool ARBHelper::LoadMultitexture()
{
    return RESOLVE(glActiveTextureARB) && RESOLVE(glMultiTexCoord2fARB) && IsExtensionSupported("GL_ARB_multitexture");
}

bool ARBHelper::LoadBlending()
{
    // Each blending extension is looked up on its own: one missing does not hide the others.
    m_bBlendColor = RESOLVE(glBlendColorEXT) && IsExtensionSupported("GL_EXT_blend_color");
    m_bBlendMinmax = RESOLVE(glBlendEquationEXT) && IsExtensionSupported("GL_EXT_blend_minmax");
    m_bBlendFuncSeparate = RESOLVE(glBlendFuncSeparateEXT) && IsExtensionSupported("GL_EXT_blend_func_separate");
    m_bBlendEquationSeparate =
        RESOLVE(glBlendEquationSeparateEXT) && IsExtensionSupported("GL_EXT_blend_equation_separate");
    return m_bBlendColor && m_bBlendMinmax && m_bBlendFuncSeparate && m_bBlendEquationSeparate;
}

bool ARBHelper::LoadOcclusionQuery()
{
    return RESOLVE(glGenQueriesARB) && RESOLVE(glDeleteQueriesARB) && RESOLVE(glBeginQueryARB) &&
           RESOLVE(glEndQueryARB) && RESOLVE(glGetQueryObjectivARB) && IsExtensionSupported("GL_ARB_occlusion_query");
}

bool ARBHelper::LoadTimerQuery()
{
    return RESOLVE(glGetQueryObjecti64vEXT) && IsExtensionSupported("GL_EXT_timer_query");
}

bool ARBHelper::LoadVertexBufferObject()
{
    return RESOLVE(glGenBuffersARB) && RESOLVE(glBindBufferARB) && RESOLVE(glBufferDataARB) &&
           RESOLVE(glBufferSubDataARB) && RESOLVE(glGetBufferSubDataARB) && RESOLVE(glMapBufferARB) &&
           RESOLVE(glUnmapBufferARB) && RESOLVE(glDeleteBuffersARB) &&
           IsExtensionSupported("GL_ARB_vertex_buffer_object");
}

bool ARBHelper::LoadVertexProgram()
{
    return RESOLVE(glVertexAttribPointerARB) && RESOLVE(glEnableVertexAttribArrayARB) &&
           RESOLVE(glDisableVertexAttribArrayARB) && RESOLVE(glBindAttribLocationARB) &&
           RESOLVE(glGetProgramivARB) && IsExtensionSupported("GL_ARB_vertex_program");
}

bool ARBHelper::LoadDrawInstanced()
{
    return RESOLVE(glDrawArraysInstancedEXT) && RESOLVE(glDrawElementsInstancedEXT) &&
           IsExtensionSupported("GL_EXT_draw_instanced");
}

bool ARBHelper::LoadGeometryShader4()
{
    return RESOLVE(glProgramParameteriEXT) && IsExtensionSupported("GL_EXT_geometry_shader4");
}

bool ARBHelper::LoadGPUAssociationAMD()
{
    // Drivers export these without naming an extension for them.
    return RESOLVE(wglGetGPUIDsAMD) && RESOLVE(wglGetGPUInfoAMD);
}

#undef RESOLVE

bool ARBHelper::Update(IGlobalLogger* pLogger)
{
    LogScope scope("ARBHelper::Update", pLogger);
    if (glCreateShaderObjectARB)
    {
        LOG_MESSAGE(scope, LOG_WARNING, "Redundant ARBHelper update");
        return true;
    }
    m_bShaderObjects = LoadShaderObjects();
    if (!m_bShaderObjects)
    {
        LOG_MESSAGE(scope, LOG_WARNING, "ARB_shader_objects is not supported");
        return false;
    }
    m_bFramebufferObject = LoadFramebufferObject();
    if (!m_bFramebufferObject)
    {
        LOG_MESSAGE(scope, LOG_WARNING, "EXT_framebuffer_object is not supported");
        return false;
    }
    m_bMultitexture = LoadMultitexture();
    if (!m_bMultitexture)
    {
        LOG_MESSAGE(scope, LOG_WARNING, "ARB_multitexture is not supported");
        return false;
    }
    if (!LoadBlending())
    {
        LOG_MESSAGE(scope, LOG_WARNING, "Blending is not supported");
        return false;
    }
    m_bFramebufferBlit = LoadFramebufferBlit();
    m_bFramebufferMultisample = LoadFramebufferMultisample();
    m_bOcclusionQuery = LoadOcclusionQuery();
    m_bTimerQuery = LoadTimerQuery();
    m_bPixelBufferObject = HasPixelBufferBindings();
    m_bVertexBufferObject = LoadVertexBufferObject();
    m_bVertexProgram = LoadVertexProgram();
    m_bATIMeminfo = IsExtensionSupported("GL_ATI_meminfo");
    m_bNVXGpuMemoryInfo = IsExtensionSupported("GL_NVX_gpu_memory_info");
    m_bDrawInstanced = LoadDrawInstanced();
    m_bGeometryShader4 = LoadGeometryShader4();
    m_bGPUAssociationAMD = LoadGPUAssociationAMD();
    m_bHalfFloatVertex = IsExtensionSupported("GL_ARB_half_float_vertex");
    m_bHalfFloatPixel = IsExtensionSupported("GL_ARB_half_float_pixel");
    return true;
}

bool ARBHelper::ClearGLErrors()
{
    LogScope scope("ARBHelper::ClearGLErrors");
    int nErrors = 0;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        LOG_MESSAGE(scope, LOG_ERROR, "ClearGLErrors glError = %x", error);
        // A lost context can report errors forever; give up rather than hang the caller.
        if (++nErrors == kMaxErrorReads)
        {
            LOG_MESSAGE(scope, LOG_ERROR, "ClearGLErrors infinity error loop");
            break;
        }
    }
    return nErrors > 0;
}

bool ARBHelper::CheckGLErrors()
{
    LogScope scope("ARBHelper::CheckGLErrors");
    bool bResult = true;
    for (int nRead = 0; nRead < kMaxErrorReads; ++nRead)
    {
        const GLenum error = glGetError();
        // Once an error was seen, the GL_NO_ERROR that ends the drain is written too.
        if (!bResult || error != GL_NO_ERROR)
        {
            LOG_MESSAGE(scope, LOG_ERROR, "CheckGLErrors glError = %x", error);
            bResult = false;
        }
        if (error == GL_NO_ERROR)
            break;
    }
    return bResult;
}
