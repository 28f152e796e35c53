// What every public header opens with: the headers are C++ (the interfaces are C++ classes with
// tables of virtual operations), and the two macros by which they name an interface's ID and fix a
// value type's size for every compiler that builds plug-ins. Each header keeps its body under
// #ifdef __cplusplus, so a C file that includes any of them gets the one message below and nothing
// else, and its declarations under #pragma pack(push, 4), so a plug-in's own packing (/Zp1, a
// leaked #pragma pack) never changes a layout.
#pragma once

#ifndef __cplusplus
#error "Warden's headers are C++ only (the interfaces are C++ classes): include them from a C++ source file."
#else

// WARDEN_INTERFACE_ID(Interface, "text", l, w1, w2, b1, ..., b8); declares the interface with its ID
// attached in the form the compiler reads, so that __uuidof(Interface), IID_PPV_ARGS and smart
// pointers find it, and defines the constant IID_Interface. Microsoft's compiler and clang-cl take
// __declspec(uuid); mingw-w64's headers emulate __uuidof through __CRT_UUID_DECL.
#if defined(_MSC_VER)
#define WARDEN_TYPE_ID(Interface, text, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    struct __declspec(uuid(text)) Interface;
#else
#define WARDEN_TYPE_ID(Interface, text, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    struct Interface;                                                             \
    __CRT_UUID_DECL(Interface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#endif
#define WARDEN_INTERFACE_ID(Interface, text, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    WARDEN_TYPE_ID(Interface, text, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)           \
    static const IID IID_##Interface = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

// WARDEN_CHECK_SIZE(Type, bytes); fails the plug-in's build when a value type crossing the boundary
// does not have the size the library was built with. Microsoft's compiler has static_assert since
// 2010 whatever __cplusplus it reports; in C++98 an array of negative size fails the same way.
#if __cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600)
#define WARDEN_CHECK_SIZE(Type, bytes) static_assert(sizeof(Type) == (bytes), #Type " is " #bytes " bytes")
#else
#define WARDEN_CHECK_SIZE(Type, bytes) typedef char Type##_is_##bytes##_bytes[sizeof(Type) == (bytes) ? 1 : -1]
#endif

#endif // __cplusplus
