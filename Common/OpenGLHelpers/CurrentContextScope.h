// CurrentContextScope: a context made current on this thread for the life of a block, and the one
// that was current before put back at its end. GL calls on an object must run with the object's own
// context current, whatever the caller left current.
#pragma once

#include "GLContext.h"

class CurrentContextScope
{
public:
    // Switches only when the context is not current here already; a null context is never current
    // and changes nothing.
    explicit CurrentContextScope(const GLContext& context);
    ~CurrentContextScope();

    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;

    // False when the context could not be made current (it is current on another thread, or gone).
    bool IsCurrent() const { return m_bCurrent; }

private:
    GLContext m_previous;
    bool m_bSwitched;
    bool m_bCurrent;
};
