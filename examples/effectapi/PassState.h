// The pipeline state the kit's passes start from, over a context that may come with any state of its
// host's: the host's part of it is read when the call starts and put back when it ends.
#pragma once

#include "Warden.h"

class PassState
{
public:
    // Reads the state of the context current on this thread.
    PassState();
    // Puts back what the constructor read.
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // No scissor, depth, stencil or alpha test, no blending, culling or logic operation, every colour
    // channel written. What a pass wants besides, it enables after this.
    static void Begin();

private:
    // The capabilities Begin turns off.
    static const int CAPABILITY_COUNT = 7;
    static const GLenum CAPABILITIES[CAPABILITY_COUNT];

    GLboolean m_abEnabled[CAPABILITY_COUNT];
    GLboolean m_abColourMask[4];
    GLint m_anViewport[4];
};
