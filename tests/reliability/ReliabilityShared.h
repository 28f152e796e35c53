// What the reliability group's tests and the cache fuzz target share, with no test framework: the
// sources of a program the simulated driver builds, and the driver's live objects as text.
#pragma once

#include "testing/simgl/SimGLControl.h"

#include <string>

// Sources of a program the simulated driver builds.
extern const char kReliabilityVertex[];
extern const char kReliabilityFragment[];

// How many GL objects of every kind the driver has alive, as text for a failure message; "" when none.
std::string LiveObjectReport(const SimGLControl& sim);
