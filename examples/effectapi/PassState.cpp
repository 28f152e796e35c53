// Saving, setting and restoring the capabilities, colour mask and viewport a pass depends on.
#include "PassState.h"

// m_abEnabled[n] belongs to entry n here, so the constructor, destructor and Begin all follow this
// order.
const GLenum PassState::CAPABILITIES[CAPABILITY_COUNT] = {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST,
                                                          GL_ALPHA_TEST,   GL_BLEND,      GL_CULL_FACE,
                                                          GL_COLOR_LOGIC_OP};

PassState::PassState()
{
    for (int n = 0; n < CAPABILITY_COUNT; ++n)
        m_abEnabled[n] = glIsEnabled(CAPABILITIES[n]);
    glGetBooleanv(GL_COLOR_WRITEMASK, m_abColourMask);
    glGetIntegerv(GL_VIEWPORT, m_anViewport);
}

// The context the constructor read must still be current here, since the GL calls act on whichever
// one is.
PassState::~PassState()
{
    for (int n = 0; n < CAPABILITY_COUNT; ++n)
        (m_abEnabled[n] ? glEnable : glDisable)(CAPABILITIES[n]);
    glColorMask(m_abColourMask[0], m_abColourMask[1], m_abColourMask[2], m_abColourMask[3]);
    glViewport(m_anViewport[0], m_anViewport[1], m_anViewport[2], m_anViewport[3]);
}

// Saves nothing itself, so a PassState must already exist for the host's values to return; the
// viewport stays untouched.
void PassState::Begin()
{
    for (GLenum capability : CAPABILITIES)
        glDisable(capability);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
