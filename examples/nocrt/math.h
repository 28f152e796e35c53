// Stands in for the <math.h> of Microsoft's C runtime where there is none; mingw-w64's expects its
// own runtime behind it. CRuntime.cpp defines what is declared here.
#pragma once

extern "C" double __cdecl sqrt(double x);
