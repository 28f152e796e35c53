// Target-dependent defaults of texture objects.
#include "testing/simgl/TextureObject.h"

#include <GL/glext.h>

// Stores the target and gives rectangle textures a non-mipmap filter and clamped wraps; other
// targets leave the parameters untouched.
void TextureObject::SetTarget(GLenum texTarget)
{
    target = texTarget;
    if (texTarget == GL_TEXTURE_RECTANGLE_ARB)
    {
        minFilter = GL_LINEAR;
        wrapS = wrapT = wrapR = GL_CLAMP_TO_EDGE;
    }
}
