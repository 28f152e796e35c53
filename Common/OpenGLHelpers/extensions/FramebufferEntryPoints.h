// FramebufferEntryPoints: the framebuffer entry points (EXT_framebuffer_object, EXT_framebuffer_blit,
// EXT_framebuffer_multisample), one part of a context's extension table (ARBHelper), in the table's
// storage order; null until ARBHelper::Update loads them.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

struct FramebufferEntryPoints
{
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
};
