// IGLShader: a linked shader program the resource manager built, with the program's active uniforms
// and the value each was last given. It has no interface ID of its own.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte); GLenum is 32-bit. Operations run on a thread where a context of the program's share
// group is current.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>
#include <unknwn.h>
#include <GL/gl.h>

#pragma pack(push, 4)

struct IGLTexture;

// One active uniform as GetUniforms lists it: elements of an array are listed one by one, "name[i]".
struct GLUniformInfo
{
    char szName[64]; // zero-terminated, cut to 63 characters
    GLenum nType;    // GL uniform type
};
WARDEN_CHECK_SIZE(GLUniformInfo, 68);

struct IGLShader : public IUnknown
{
    // Slots 0-2: QueryInterface always returns E_FAIL and leaves the out-pointer as it was; AddRef and
    // Release return 1 and count nothing (the resource manager owns the program).

    // Slot 3: makes the program current through its context's binding cache.
    virtual bool STDMETHODCALLTYPE Use() = 0;

    // Slots 4-15 set the uniform named pszName in the program that is current in GL (call Use first).
    // A value equal to the one recorded makes no GL call. False for a null name or pointer, or a name
    // the program does not have; true without a GL call for a known name of another type.
    virtual bool STDMETHODCALLTYPE SetUniform1i(const char* pszName, int v0) = 0;
    virtual bool STDMETHODCALLTYPE SetUniform2i(const char* pszName, int v0, int v1) = 0;
    virtual bool STDMETHODCALLTYPE SetUniform3i(const char* pszName, int v0, int v1, int v2) = 0;
    virtual bool STDMETHODCALLTYPE SetUniform4i(const char* pszName, int v0, int v1, int v2, int v3) = 0;
    virtual bool STDMETHODCALLTYPE SetUniform1f(const char* pszName, float v0) = 0;
    virtual bool STDMETHODCALLTYPE SetUniform2f(const char* pszName, float v0, float v1) = 0;
    virtual bool STDMETHODCALLTYPE SetUniform3f(const char* pszName, float v0, float v1, float v2) = 0;
    virtual bool STDMETHODCALLTYPE SetUniform4f(const char* pszName, float v0, float v1, float v2, float v3) = 0;
    virtual bool STDMETHODCALLTYPE SetUniformMatrix2(const char* pszName, const float* pValues) = 0; // 4 values
    virtual bool STDMETHODCALLTYPE SetUniformMatrix3(const char* pszName, const float* pValues) = 0; // 9 values
    virtual bool STDMETHODCALLTYPE SetUniformMatrix4(const char* pszName, const float* pValues) = 0; // 16 values
    // Binds the texture on a stage of the context if it is on none, and sets the sampler to it.
    virtual bool STDMETHODCALLTYPE SetUniformTexture(const char* pszName, IGLTexture* pTexture) = 0;

    // Slot 16: the number of uniforms; with a non-null array (room for that many), also their names
    // and types. Call once with null to learn the count.
    virtual unsigned STDMETHODCALLTYPE GetUniforms(GLUniformInfo* pInfos) = 0;

    // Slot 17: the location of an active attribute; false, with nothing written, when it has none.
    virtual bool STDMETHODCALLTYPE GetAttribLocation(const char* pszName, int* pnLocation) = 0;

    // Slot 18: the geometry input primitive read from the source's CV_INPUT_PRIMITIVE_TYPE pragma
    // (1 POINTS, 2 LINES, 4 LINES_ADJACENCY, 5 TRIANGLES, 7 TRIANGLES_ADJACENCY); 0 without a
    // geometry stage.
    virtual int STDMETHODCALLTYPE GetInputPrimitiveType() = 0;

    // Slot 19: the program has a GL name and a context.
    virtual bool STDMETHODCALLTYPE IsValid() = 0;
};

#pragma pack(pop)

#endif // __cplusplus
