// While it lives, abort() on the calling thread raises a system fault instead of ending the process,
// so that the fault guard around an effect's call catches it. abort() is the C runtime's (msvcrt.dll,
// which the host and every mingw-built effect share); a mingw effect's own C++ runtime calls it when
// an exception escapes the effect. Elsewhere, and on other threads, abort() ends the process as ever.
#pragma once

class AbortAsFault
{
public:
    AbortAsFault();
    ~AbortAsFault();
    AbortAsFault(const AbortAsFault&) = delete;
    AbortAsFault& operator=(const AbortAsFault&) = delete;

    // Whether abort() was called on this thread while the object lived.
    bool Aborted() const;
};
