// What every public header opens with: the headers are C++ (the interfaces are C++ classes with
// tables of virtual operations). Each header keeps its body under #ifdef __cplusplus, so a C file
// that includes any of them gets the one message below and nothing else.
#pragma once

#ifndef __cplusplus
#error "Warden's headers are C++ only (the interfaces are C++ classes): include them from a C++ source file."
#endif
