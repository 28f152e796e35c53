// GLStateEntry: one GL state value the holder's state cache keeps, as an integer and as a float.
#pragma once

#include <windows.h>
#include <GL/gl.h>

// The integer and float copies are filled independently, each by its own first read, and each setter
// refreshes only the copy it is given.
struct GLStateEntry
{
    bool bIntegerValid;
    bool bFloatValid;
    GLint anValues[4];
    GLfloat afValues[4];

    // The copy a read of Value (GLint or GLfloat) uses, and whether it is filled.
    template <typename Value>
    Value* Values();
    template <typename Value>
    bool& Valid();
};

template <>
inline GLint* GLStateEntry::Values<GLint>()
{
    return anValues;
}
template <>
inline GLfloat* GLStateEntry::Values<GLfloat>()
{
    return afValues;
}
template <>
inline bool& GLStateEntry::Valid<GLint>()
{
    return bIntegerValid;
}
template <>
inline bool& GLStateEntry::Valid<GLfloat>()
{
    return bFloatValid;
}
