// A framebuffer object of EXT_framebuffer_object: what is attached where, and its draw and read
// buffers.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <map>

struct FramebufferObject
{
    struct Attachment
    {
        GLenum type;      // GL_TEXTURE or GL_RENDERBUFFER_EXT
        GLuint nName;     // texture or render-buffer name
        GLenum texTarget; // for textures: the target passed to glFramebufferTexture2DEXT
        GLint nLevel;
    };

    std::map<GLenum, Attachment> attachments; // by attachment point; absent means none
    GLenum drawBuffer = GL_COLOR_ATTACHMENT0_EXT;
    GLenum readBuffer = GL_COLOR_ATTACHMENT0_EXT;
};
