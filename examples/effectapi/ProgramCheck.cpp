// Compiling and linking a refused program's stages again, through the shader-object entry points
// that the context offers, for the log of the step that fails.
#include "ProgramCheck.h"

#include "ShaderText.h"

namespace
{
// The shader-object names of GL_ARB_shader_objects, which the manager builds its programs with too;
// Microsoft's GL header stops at GL 1.1, so the kit spells out what it uses.
typedef unsigned int ObjectHandle;
const GLenum kVertexShader = 0x8B31;
const GLenum kFragmentShader = 0x8B30;
const GLenum kCompileStatus = 0x8B81;
const GLenum kLinkStatus = 0x8B82;

typedef ObjectHandle(APIENTRY* PFN_CreateShaderObject)(GLenum type);
typedef void(APIENTRY* PFN_ShaderSource)(ObjectHandle shader, GLsizei nCount, const char** ppText, const GLint* pnLengths);
typedef void(APIENTRY* PFN_CompileShader)(ObjectHandle shader);
typedef ObjectHandle(APIENTRY* PFN_CreateProgramObject)();
typedef void(APIENTRY* PFN_AttachObject)(ObjectHandle program, ObjectHandle shader);
typedef void(APIENTRY* PFN_LinkProgram)(ObjectHandle program);
typedef void(APIENTRY* PFN_GetObjectParameteriv)(ObjectHandle object, GLenum name, GLint* pnValue);
typedef void(APIENTRY* PFN_GetInfoLog)(ObjectHandle object, GLsizei nBytes, GLsizei* pnLength, char* pszLog);
typedef void(APIENTRY* PFN_DeleteObject)(ObjectHandle object);

template <typename Function>
bool Resolve(Function& pfn, const char* pszName)
{
    pfn = reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(pszName)));
    return pfn != nullptr;
}

struct ShaderObjects
{
    PFN_CreateShaderObject pfnCreateShader;
    PFN_ShaderSource pfnShaderSource;
    PFN_CompileShader pfnCompileShader;
    PFN_CreateProgramObject pfnCreateProgram;
    PFN_AttachObject pfnAttach;
    PFN_LinkProgram pfnLink;
    PFN_GetObjectParameteriv pfnGetParameter;
    PFN_GetInfoLog pfnGetInfoLog;
    PFN_DeleteObject pfnDelete;

    // Looked up on every check rather than kept: a check is rare, and contexts of other drivers may
    // give other addresses.
    bool Load()
    {
        return Resolve(pfnCreateShader, "glCreateShaderObjectARB") && Resolve(pfnShaderSource, "glShaderSourceARB") &&
               Resolve(pfnCompileShader, "glCompileShaderARB") && Resolve(pfnCreateProgram, "glCreateProgramObjectARB") &&
               Resolve(pfnAttach, "glAttachObjectARB") && Resolve(pfnLink, "glLinkProgramARB") &&
               Resolve(pfnGetParameter, "glGetObjectParameterivARB") && Resolve(pfnGetInfoLog, "glGetInfoLogARB") &&
               Resolve(pfnDelete, "glDeleteObjectARB");
    }
};

struct Stage
{
    const char* pszName;
    GLenum type;
    const ProgramSource* pSource;
};

// The object's log after a colon, without the line ends it closes with; its own lines stay apart.
void AddLog(const ShaderObjects& gl, ObjectHandle object, ReasonText& reason)
{
    char szLog[256] = {};
    gl.pfnGetInfoLog(object, static_cast<GLsizei>(sizeof(szLog) - 1), nullptr, szLog);
    int nLength = 0;
    while (szLog[nLength] != '\0')
        ++nLength;
    while (nLength > 0 && (szLog[nLength - 1] == '\n' || szLog[nLength - 1] == '\r' || szLog[nLength - 1] == ' '))
        --nLength;
    if (nLength > 0)
        reason.Add(":\n").Add(szLog, nLength);
}

bool Succeeded(const ShaderObjects& gl, ObjectHandle object, GLenum status)
{
    GLint nStatus = 0;
    gl.pfnGetParameter(object, status, &nStatus);
    return nStatus != 0;
}

// Why a stage's text cannot be had.
const char* TextProblem(ShaderText::Status status)
{
    switch (status)
    {
    case ShaderText::NO_SOURCE:
        return " stage has no source";
    case ShaderText::NOT_AN_IMAGE:
        return " stage's packed image does not fit its lengths";
    case ShaderText::CHECKSUM_MISMATCH:
        return " stage's packed image does not match its checksum";
    default:
        return " stage's packed image cannot be decoded: out of memory";
    }
}

// The stage's object, compiled and attached to the program; false, with the reason added, when it
// cannot be had or does not compile.
bool CompileStage(const ShaderObjects& gl, const Stage& stage, ObjectHandle program, ReasonText& reason)
{
    const ShaderText text(*stage.pSource);
    if (text.GetStatus() != ShaderText::READY)
    {
        reason.Add("the ").Add(stage.pszName).Add(TextProblem(text.GetStatus()));
        return false;
    }
    const ObjectHandle shader = gl.pfnCreateShader(stage.type);
    const char* pszText = text.Text();
    gl.pfnShaderSource(shader, 1, &pszText, nullptr);
    gl.pfnCompileShader(shader);
    const bool bCompiled = Succeeded(gl, shader, kCompileStatus);
    if (bCompiled)
    {
        gl.pfnAttach(program, shader);
    }
    else
    {
        reason.Add("the ").Add(stage.pszName).Add(" stage does not compile");
        AddLog(gl, shader, reason);
    }
    // Attached, it lives on with the program until that is deleted.
    gl.pfnDelete(shader);
    return bCompiled;
}
} // namespace

void ProgramCheck::Explain(const ProgramSource& vertex, const ProgramSource& fragment, ReasonText& reason)
{
    ShaderObjects gl;
    if (!gl.Load())
    {
        reason.Add("the context offers no shader objects to find out why");
        return;
    }
    const Stage stages[] = {{"vertex", kVertexShader, &vertex}, {"fragment", kFragmentShader, &fragment}};
    const ObjectHandle program = gl.pfnCreateProgram();
    bool bCompiled = true;
    for (const Stage& stage : stages)
        bCompiled = bCompiled && CompileStage(gl, stage, program, reason);
    if (bCompiled)
    {
        gl.pfnLink(program);
        if (Succeeded(gl, program, kLinkStatus))
        {
            reason.Add("its stages compile and link on this context; the manager refused it for another reason");
        }
        else
        {
            reason.Add("the stages do not link");
            AddLog(gl, program, reason);
        }
    }
    gl.pfnDelete(program);
}
