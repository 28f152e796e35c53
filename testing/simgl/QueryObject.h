// An occlusion or timer query object and its result.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

struct QueryObject
{
    GLenum target = 0; // fixed by the first glBeginQueryARB
    bool bActive = false;
    GLint64EXT nResult = 0;
    int nPendingReads = 0; // availability reads that still answer 0
};
