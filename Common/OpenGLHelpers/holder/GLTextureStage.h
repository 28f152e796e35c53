// GLTextureStage: what the binding record holds of one texture stage.
#pragma once

#include <windows.h>
#include <GL/gl.h>

// The 2D texture recorded as bound and the bind counter at its last bind (0: never).
struct GLTextureStage
{
    GLuint nTexture;
    unsigned long long nStamp;
};
