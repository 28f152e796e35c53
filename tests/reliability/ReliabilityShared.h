// What the reliability group's tests and the cache fuzz target share, with no test framework: the
// sources of a program the simulated driver builds, the driver's live objects as text, and what
// outlived the manager's last release.
#pragma once

#include "testing/simgl/SimGLControl.h"

#include <string>

// Sources of a program the simulated driver builds.
extern const char kReliabilityVertex[];
extern const char kReliabilityFragment[];

// How many GL objects of every kind the driver has alive, as text for a failure message; "" when none.
std::string LiveObjectReport(const SimGLControl& sim);

// After the manager's last reference went with nLeft references said left: what outlived it (a
// reference, a GL object, a context beyond the nContexts of the caller's own, an invisible window),
// as text for a failure message; "" when nothing did.
std::string WhatOutlivedTheManager(ULONG nLeft, const SimGLControl& sim, int nContexts);
