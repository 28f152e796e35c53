// A texture object: its target (fixed by the first bind), its level images and its parameters.
#pragma once

#include "testing/simgl/PixelImage.h"

#include <map>

struct TextureObject
{
    // Parameters as GL sets them for a new texture of the target (rectangle textures clamp and
    // do not filter with mipmaps).
    void SetTarget(GLenum texTarget);

    GLenum target = 0;
    std::map<GLint, PixelImage> levels;
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLint magFilter = GL_LINEAR;
    GLint wrapS = GL_REPEAT;
    GLint wrapT = GL_REPEAT;
    GLint wrapR = GL_REPEAT;
    GLint baseLevel = 0;
    GLint maxLevel = 1000;
    GLfloat minLod = -1000.0f;
    GLfloat maxLod = 1000.0f;
    GLfloat priority = 1.0f;
    GLfloat borderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLint generateMipmap = GL_FALSE;
};
