// Prints what the system's OpenGL offers on a hidden window: vendor, renderer, version and which of
// the extensions the library relies on are present.
#include "HiddenGLWindow.h"

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"

#include <GL/gl.h>
#include <cstdio>

namespace
{
const char* const kNeededExtensions[] = {
    "GL_ARB_shader_objects", "GL_ARB_vertex_shader", "GL_ARB_fragment_program", "GL_ARB_vertex_program",
    "GL_EXT_framebuffer_object", "GL_EXT_framebuffer_blit", "GL_EXT_framebuffer_multisample",
    "GL_ARB_multitexture", "GL_EXT_blend_color", "GL_EXT_blend_minmax", "GL_EXT_blend_func_separate",
    "GL_EXT_blend_equation_separate", "GL_EXT_secondary_color", "GL_ARB_occlusion_query",
    "GL_EXT_timer_query", "GL_ARB_pixel_buffer_object", "GL_ARB_vertex_buffer_object",
    "GL_EXT_draw_instanced", "GL_EXT_geometry_shader4", "GL_ARB_half_float_vertex", "GL_ARB_half_float_pixel",
    "GL_ARB_texture_float", "GL_NVX_gpu_memory_info", "GL_ATI_meminfo",
};

const char* GLText(GLenum name)
{
    // glGetString gives null on an error, such as having no current context, and printf's %s must
    // not receive null.
    const char* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "(null)";
}
} // namespace

int main()
{
    HiddenGLWindow window;
    if (!window.Create())
    {
        std::printf("hidden window or pixel format failed, error %lu\n", GetLastError());
        return 1;
    }
    HGLRC hRC = window.CreateContext();
    // The context has to be current before the strings and extensions below are queried; the short
    // circuit keeps a null context from reaching wglMakeCurrent.
    if (!hRC || !wglMakeCurrent(window.DeviceContext(), hRC))
    {
        std::printf("no WGL context, error %lu\n", GetLastError());
        return 1;
    }

    std::printf("GL_VENDOR:   %s\n", GLText(GL_VENDOR));
    std::printf("GL_RENDERER: %s\n", GLText(GL_RENDERER));
    std::printf("GL_VERSION:  %s\n", GLText(GL_VERSION));

    // Two passes over one table: pass 0 prints the names whose support equals true, pass 1 those
    // whose support equals false, so a name lands in one list or the other and the table's order
    // is kept.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::printf(pass == 0 ? "present:" : "missing:");
        for (const char* name : kNeededExtensions)
            if (ARBHelper::IsExtensionSupported(name) == (pass == 0))
                std::printf(" %s", name);
        std::printf("\n");
    }

    // Released from the thread first, then deleted, while the window and its device context still
    // exist; window goes only when main returns.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(hRC);
    return 0;
}
