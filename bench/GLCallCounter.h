// GLCallCounter: counts every GL and WGL call this executable makes, whether through its own import
// table (OpenGL 1.1 and WGL) or through the extension entry points wglGetProcAddress hands out.
// Each function is routed through a 12-byte thunk that increments the function's counter and jumps
// on to the driver, so every signature and calling convention passes through untouched and both
// paths of a benchmark pay the same, tiny, toll.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class GLCallCounter
{
public:
    GLCallCounter() = default;
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    // Routes the executable's opengl32 imports through counting thunks; false when the import table
    // holds none. Install before the first wglGetProcAddress, so that every extension entry point
    // handed out afterwards is counted too.
    bool Install();

    void Reset();
    long long Total() const;
    // The functions called since the last Reset, with their counts, most called first.
    std::vector<std::pair<std::string, long long>> Counts() const;
};
