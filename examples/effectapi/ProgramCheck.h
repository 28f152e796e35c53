// Why the manager refused to build a program: the kit compiles each stage itself on the context
// current on the calling thread, then links them, and names the first step that fails with GL's own
// log. It runs only after CreateShader failed, and deletes everything it made.
#pragma once

#include "ProgramSource.h"
#include "ReasonText.h"

class ProgramCheck
{
public:
    // Adds to the reason the stage that does not compile ("the fragment stage does not compile:"), or
    // that the stages do not link, each followed by the log's lines; or what else stops the check.
    static void Explain(const ProgramSource& vertex, const ProgramSource& fragment, ReasonText& reason);
};
