// The fixture of the effect kit's tests on Mesa: the kit compiled in, as an effect has it, and each
// call run as the example host runs its third clip, on a host context lent to the manager and
// borrowed for the call, over an input texture of a small pattern.
#pragma once

#include "support/GLTestWindow.h"
#include "support/PluginTest.h"

#include "EffectCall.h"

#include <cstdint>
#include <string>
#include <vector>

// The capabilities, colour mask, scissor box and viewport of the current context.
struct PipelineSnapshot
{
    static PipelineSnapshot Read();
    bool operator==(const PipelineSnapshot& other) const;

    std::vector<GLboolean> enabled; // one per capability of CAPABILITIES
    GLboolean abColourMask[4] = {};
    GLint anScissor[4] = {};
    GLint anViewport[4] = {};

    // Those a host might leave on that stop or change what a full-screen pass writes.
    static const std::vector<GLenum> CAPABILITIES;
};

// What one call through the kit gave: its result and reason, the output's pixels (BGRA8, bottom row
// first; empty without an output) and the pipeline state just after the call, the context still
// borrowed.
struct KitOutcome
{
    bool bRendered = false;
    std::string sReason;
    std::vector<uint32_t> pixels;
    PipelineSnapshot after;
};

class EffectKitTest : public PluginTest
{
public:
    // The fragment stage of a pass that copies its source.
    static const char COPY_FRAGMENT_SHADER[];

protected:
    static const int WIDTH = 8;
    static const int HEIGHT = 4;

    void SetUp() override;
    void TearDown() override;

    // Borrows the host context (current, with whatever state the test gave it), runs render through the
    // kit on it, and gives it back.
    KitOutcome Call(EffectCall::Render render);

    std::vector<uint32_t> m_input;

private:
    GLTestWindow m_window;
    GLContext m_host;
    bool m_bStarted = false;
    TextureHandle m_inputTexture = {};
};
