// The host's view of the GL state that a holder's host-state save and restore act on, read with
// plain GL calls, for the tests on both drivers: the bindings, the matrix and attribute stacks,
// and state that only the host may change (the matrix mode, attribute-stack values, pixel store).
#pragma once

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

#include <map>
#include <string>
#include <vector>

// Named values; the prefix of a name says what a save does to it: "binding: " names are reset,
// "depth: " stacks grow by one, "matrix: " tops become the identity, "kept: " values stay.
typedef std::map<std::string, std::vector<double>> GLStateValues;

// The holder's texture stages (matrices of those below GL_MAX_TEXTURE_COORDS) and the targets its
// capabilities allow. Leaves the active texture unit as it found it.
GLStateValues ReadHostState(const GLContextHolder& holder);

// What a plug-in finds after the host left host: every binding 0 and GL_TEXTURE0 active, every
// stack one level deeper with the identity on top, the rest untouched.
GLStateValues KnownStateAfterSave(const GLStateValues& host);
