// What every public header opens with: the headers are C++ (the interfaces are C++ classes with
// tables of virtual operations), and the macro by which they fix a value type's size for every
// compiler that builds plug-ins. Each header keeps its body under #ifdef __cplusplus, so a C file
// that includes any of them gets the one message below and nothing else, and its declarations
// under #pragma pack(push, 4), so a plug-in's own packing (/Zp1, a leaked #pragma pack) never
// changes a layout.
#pragma once

#ifndef __cplusplus
#error "Warden's headers are C++ only (the interfaces are C++ classes): include them from a C++ source file."
#else

// WARDEN_CHECK_SIZE(Type, bytes); fails the plug-in's build when a value type crossing the boundary
// does not have the size the library was built with. Microsoft's compiler has static_assert since
// 2010 whatever __cplusplus it reports; in C++98 an array of negative size fails the same way.
#if __cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600)
#define WARDEN_CHECK_SIZE(Type, bytes) static_assert(sizeof(Type) == (bytes), #Type " is " #bytes " bytes")
#else
#define WARDEN_CHECK_SIZE(Type, bytes) typedef char Type##_is_##bytes##_bytes[sizeof(Type) == (bytes) ? 1 : -1]
#endif

#endif // __cplusplus
