// ContextSwitch: the one way the library makes a context current on the calling thread and puts the
// caller's back. The caller's rendering context and device context are both saved and both restored:
// one host context is often current on several windows in turn, and GL calls after a restore onto
// another window's device context would draw there.
#pragma once

#include "GLContext.h"

class LogScope;

class ContextSwitch
{
public:
    // WGL answers ERROR_BUSY while the context is current on another thread. Waiting suits a host
    // context its own thread gives up within a few milliseconds; a context of a caller's that may be
    // current elsewhere for a whole frame is better left alone.
    enum class WhenBusy
    {
        Fail,
        Retry,
    };

    // Saves what is current on this thread now.
    ContextSwitch();
    // Restores the saved pair when this switch changed what is current.
    ~ContextSwitch();

    ContextSwitch(const ContextSwitch&) = delete;
    ContextSwitch& operator=(const ContextSwitch&) = delete;

    // Makes the context current, unless its rendering context is current already; a null context is
    // never current and changes nothing. True when it is current afterwards. Retries are reported in
    // pScope, when given.
    bool To(const GLContext& context, WhenBusy whenBusy = WhenBusy::Fail, const LogScope* pScope = nullptr);
    // To, for a caller that keeps track of what is current and knows it is another rendering context.
    bool ToNotCurrent(const GLContext& context, WhenBusy whenBusy = WhenBusy::Fail, const LogScope* pScope = nullptr);
    // Makes the saved pair current again when anything else is current; true when it is.
    bool Restore();

    const GLContext& Saved() const { return m_saved; }
    bool HasSwitched() const { return m_bSwitched; }

    // The pair current on this thread.
    static GLContext Current();
    // Makes exactly this pair current (a null context: none), for a switch that is not undone; true
    // when the rendering context is current afterwards.
    static bool MakeCurrent(const GLContext& context, WhenBusy whenBusy = WhenBusy::Fail,
                            const LogScope* pScope = nullptr);

private:
    GLContext m_saved;
    bool m_bSwitched;
};
