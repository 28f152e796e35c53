// A buffer object of ARB_vertex_buffer_object: contents, usage and mapping.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

struct BufferObject
{
    std::vector<unsigned char> data;
    GLenum usage = GL_STATIC_DRAW_ARB;
    GLenum access = GL_READ_WRITE_ARB;
    bool bMapped = false;
};
