// Stands in for the <math.h> of Microsoft's C runtime, which this machine does not have; mingw-w64's
// expects its own runtime behind it. MsvcRuntime.cpp defines what is declared here.
#pragma once

extern "C" double __cdecl sqrt(double x);
