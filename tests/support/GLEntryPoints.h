// The extension entry points that tests call themselves, past the library: each looked up by name
// through wglGetProcAddress into a slot of its own pointer type, so that a test names the function
// once and calls it typed.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

// One line per entry point: its pointer type and its name, which is also the name of its slot.
#define WARDEN_TEST_ENTRY_POINTS(ENTRY)                                                    \
    ENTRY(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)                                   \
    ENTRY(PFNGLBLENDCOLOREXTPROC, glBlendColorEXT)                                         \
    ENTRY(PFNGLBLENDEQUATIONSEPARATEEXTPROC, glBlendEquationSeparateEXT)                   \
    ENTRY(PFNGLBLENDFUNCSEPARATEEXTPROC, glBlendFuncSeparateEXT)                           \
    ENTRY(PFNGLGENBUFFERSARBPROC, glGenBuffersARB)                                         \
    ENTRY(PFNGLBINDBUFFERARBPROC, glBindBufferARB)                                         \
    ENTRY(PFNGLBUFFERDATAARBPROC, glBufferDataARB)                                         \
    ENTRY(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB)                                   \
    ENTRY(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB)                             \
    ENTRY(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB)                     \
    ENTRY(PFNGLMAPBUFFERARBPROC, glMapBufferARB)                                           \
    ENTRY(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB)                                       \
    ENTRY(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB)                                   \
    ENTRY(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT)                               \
    ENTRY(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT)                               \
    ENTRY(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT)                     \
    ENTRY(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT)               \
    ENTRY(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT)                 \
    ENTRY(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT)                               \
    ENTRY(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT)                         \
    ENTRY(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT)                             \
    ENTRY(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT)                             \
    ENTRY(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT)                       \
    ENTRY(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, glRenderbufferStorageMultisampleEXT) \
    ENTRY(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT)         \
    ENTRY(PFNGLGENQUERIESARBPROC, glGenQueriesARB)                                         \
    ENTRY(PFNGLBEGINQUERYARBPROC, glBeginQueryARB)                                         \
    ENTRY(PFNGLENDQUERYARBPROC, glEndQueryARB)                                             \
    ENTRY(PFNGLGETQUERYIVARBPROC, glGetQueryivARB)                                         \
    ENTRY(PFNGLGETQUERYOBJECTIVARBPROC, glGetQueryObjectivARB)                             \
    ENTRY(PFNGLGETQUERYOBJECTI64VEXTPROC, glGetQueryObjecti64vEXT)                         \
    ENTRY(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB)                         \
    ENTRY(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB)                                     \
    ENTRY(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB)                                   \
    ENTRY(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB)                       \
    ENTRY(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB)                                     \
    ENTRY(PFNGLBINDATTRIBLOCATIONARBPROC, glBindAttribLocationARB)                         \
    ENTRY(PFNGLPROGRAMPARAMETERIEXTPROC, glProgramParameteriEXT)                           \
    ENTRY(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB)                                       \
    ENTRY(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB)                             \
    ENTRY(PFNGLGETHANDLEARBPROC, glGetHandleARB)                                           \
    ENTRY(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB)                     \
    ENTRY(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB)                                         \
    ENTRY(PFNGLGETACTIVEUNIFORMARBPROC, glGetActiveUniformARB)                             \
    ENTRY(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB)                         \
    ENTRY(PFNGLUNIFORM1FARBPROC, glUniform1fARB)                                           \
    ENTRY(PFNGLUNIFORM4FARBPROC, glUniform4fARB)                                           \
    ENTRY(PFNGLUNIFORM1IARBPROC, glUniform1iARB)                                           \
    ENTRY(PFNGLGETUNIFORMFVARBPROC, glGetUniformfvARB)                                     \
    ENTRY(PFNGLGETUNIFORMIVARBPROC, glGetUniformivARB)                                     \
    ENTRY(PFNGLGETATTRIBLOCATIONARBPROC, glGetAttribLocationARB)                           \
    ENTRY(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB)                                     \
    ENTRY(PFNWGLGETGPUIDSAMDPROC, wglGetGPUIDsAMD)                                         \
    ENTRY(PFNWGLGETGPUINFOAMDPROC, wglGetGPUInfoAMD)

// Load returns true as soon as a context is current, even if some names were not found, so a test
// must check a slot for null before calling through it. The pointers belong to the context they
// were looked up in: with WGL another context may have other addresses, so call Load again after
// changing to one. The struct holds nothing but pointers and owns no GL object, so copying or
// dropping it releases nothing. The lookup takes each name exactly as listed, suffix included, and
// tries no other spelling when the driver lacks it.
struct GLEntryPoints
{
    // Fills every slot from the context current on this thread; a name the driver does not serve
    // (or hides) leaves its slot null. False, with every slot null, when no context is current.
    bool Load();

// This turns one line of the list into one member. ENTRY(PFNGLGENBUFFERSARBPROC, glGenBuffersARB)
// becomes "PFNGLGENBUFFERSARBPROC glGenBuffersARB = nullptr;", and Load later fills that member
// from wglGetProcAddress("glGenBuffersARB"). The null initialiser matters beyond construction:
// Load clears old pointers by assigning a fresh GLEntryPoints to itself, which relies on a
// default-made one being null throughout. The type must match the function's real signature and
// calling convention, because Load casts the address to it and the compiler cannot check that
// cast.
#define WARDEN_TEST_ENTRY_SLOT(type, name) type name = nullptr;
    // The members and the lookups in Load expand from the same list, so a line added there gives
    // both the slot and the code that fills it, and neither can be forgotten. Each line of the
    // list but the last needs its trailing backslash, or the macro ends early and the entries
    // after it fall outside. The slot macro is undefined after use, while the list macro has to
    // stay defined because GLEntryPoints.cpp expands it again with a macro of its own. Since the
    // slots are members, their names do not clash with functions of the same name declared at
    // global scope.
    WARDEN_TEST_ENTRY_POINTS(WARDEN_TEST_ENTRY_SLOT)
#undef WARDEN_TEST_ENTRY_SLOT
};
