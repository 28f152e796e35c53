// The extension entry points of the simulated driver, reached through wglGetProcAddress. Each is
// a thin frame around the SimContext operation of the same name; the AMD GPU-association
// functions read the driver's configuration directly, as they need no context.
#include "testing/simgl/ExtensionEntryPoints.h"

#include "testing/simgl/SimCall.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace
{
const INT kGpuRamAmd = 0x21A3; // WGL_GPU_RAM_AMD
// The id wglGetGPUIDsAMD hands out and the only one wglGetGPUInfoAMD accepts, so the two must go
// on sharing this constant.
const UINT kOnlyGpu = 1;

// Without a context the result is 0, which names no object in GL; the other functions here that
// return a handle do the same.
GLhandleARB APIENTRY glCreateShaderObjectARB(GLenum shaderType)
{
    // The SimCall comes first because it supplies the context and takes the call's name and
    // arguments. Enumerants go through Hex, since a GLenum is a plain unsigned int and would
    // otherwise be logged in decimal: GL_VERTEX_SHADER_ARB becomes "0x8b31".
    SimCall call("glCreateShaderObjectARB", CallArgs::Hex(shaderType));
    // The context can be null, and then the entry point has nothing to work on: it skips the
    // operation and returns a neutral value if it has to return one. This test recurs in every
    // function that uses the context.
    SimContext* pContext = call.Context();
    return pContext ? pContext->CreateShaderObject(shaderType) : 0;
}

GLhandleARB APIENTRY glCreateProgramObjectARB()
{
    // With no arguments the text between the parentheses is empty, so the log form is
    // "glCreateProgramObjectARB()".
    SimCall call("glCreateProgramObjectARB");
    SimContext* pContext = call.Context();
    return pContext ? pContext->CreateProgramObject() : 0;
}

void APIENTRY glShaderSourceARB(GLhandleARB shaderObj, GLsizei count, const GLcharARB** string, const GLint* length)
{
    // string is an array of pointers, not a text, so it matches the const void* form and shows as
    // "ptr"; the shader source itself does not appear in the arguments.
    SimCall call("glShaderSourceARB", shaderObj, count, string, length);
    SimContext* pContext = call.Context();
    // length may be null, which in GL means that each string ends at its terminator, so it is
    // passed on as it came.
    if (pContext)
        pContext->ShaderSource(shaderObj, count, string, length);
}

// Nothing is returned: in GL the caller learns the outcome afterwards through
// glGetObjectParameterivARB and glGetInfoLogARB.
void APIENTRY glCompileShaderARB(GLhandleARB shaderObj)
{
    SimCall call("glCompileShaderARB", shaderObj);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->CompileShader(shaderObj);
}

void APIENTRY glGetObjectParameterivARB(GLhandleARB obj, GLenum pname, GLint* params)
{
    // params is where the answer goes, so only "ptr" or "null" is logged; its content means
    // nothing before the operation has run.
    SimCall call("glGetObjectParameterivARB", obj, CallArgs::Hex(pname), params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetObjectParameteriv(obj, pname, params);
}

// The container, a program, comes first and the shader second. Both are unsigned integers, so the
// compiler would not notice if they were swapped.
void APIENTRY glAttachObjectARB(GLhandleARB containerObj, GLhandleARB obj)
{
    SimCall call("glAttachObjectARB", containerObj, obj);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->AttachObject(containerObj, obj);
}

// Takes its handles in the same order as glAttachObjectARB: the program, then the shader to remove
// from it.
void APIENTRY glDetachObjectARB(GLhandleARB containerObj, GLhandleARB attachedObj)
{
    SimCall call("glDetachObjectARB", containerObj, attachedObj);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->DetachObject(containerObj, attachedObj);
}

// ARB_shader_objects has one delete function for shaders and programs alike, so the handle is all
// that tells DeleteObject which of the two it gets.
void APIENTRY glDeleteObjectARB(GLhandleARB obj)
{
    SimCall call("glDeleteObjectARB", obj);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->DeleteObject(obj);
}

void APIENTRY glLinkProgramARB(GLhandleARB programObj)
{
    SimCall call("glLinkProgramARB", programObj);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->LinkProgram(programObj);
}

// Takes an array of program names as ARB_vertex_program defines them, whereas objects from
// glCreateProgramObjectARB go one at a time through glDeleteObjectARB.
void APIENTRY glDeleteProgramsARB(GLsizei n, const GLuint* programs)
{
    // Names reads n entries before the context is tested, so a non-null array must hold n names
    // even when no context is current. Two names 3 and 4 are logged as "glDeleteProgramsARB(2, {3,
    // 4})".
    SimCall call("glDeleteProgramsARB", n, CallArgs::Names(n, programs));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->DeletePrograms(n, programs);
}

void APIENTRY glGetActiveUniformARB(GLhandleARB programObj, GLuint index, GLsizei maxLength, GLsizei* length,
                                    GLint* size, GLenum* type, GLcharARB* name)
{
    // The cast keeps name out of the const char* overload of Append, which would read the caller's
    // output buffer as a terminated string before anything has been written to it.
    SimCall call("glGetActiveUniformARB", programObj, index, maxLength, length, size, type,
                 static_cast<const void*>(name));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetActiveUniform(programObj, index, maxLength, length, size, type, name);
}

void APIENTRY glGetInfoLogARB(GLhandleARB obj, GLsizei maxLength, GLsizei* length, GLcharARB* infoLog)
{
    // infoLog is an output buffer too, so it is cast to log as "ptr" instead of being read as
    // text.
    SimCall call("glGetInfoLogARB", obj, maxLength, length, static_cast<const void*>(infoLog));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetInfoLog(obj, maxLength, length, infoLog);
}

// Handle 0 is passed on like any other; in GL it means that no program object is in use.
void APIENTRY glUseProgramObjectARB(GLhandleARB programObj)
{
    SimCall call("glUseProgramObjectARB", programObj);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->UseProgramObject(programObj);
}

GLhandleARB APIENTRY glGetHandleARB(GLenum pname)
{
    // pname selects which current object is meant, so it is logged in hex like other enumerants.
    SimCall call("glGetHandleARB", CallArgs::Hex(pname));
    SimContext* pContext = call.Context();
    return pContext ? pContext->GetHandle(pname) : 0;
}

// Without a context the answer is -1, the value GL also gives for a name that is no active
// uniform.
GLint APIENTRY glGetUniformLocationARB(GLhandleARB programObj, const GLcharARB* name)
{
    // Here name is an input string, so it is logged quoted, as in glGetUniformLocationARB(5,
    // "color").
    SimCall call("glGetUniformLocationARB", programObj, name);
    SimContext* pContext = call.Context();
    return pContext ? pContext->GetUniformLocation(programObj, name) : -1;
}

// The glUniform functions all end in SimContext::Uniform, which takes the location, the number of
// elements, the components in each, a float and an int pointer of which one is null, a matrix flag
// and the transpose flag.
void APIENTRY glUniform1fARB(GLint location, GLfloat v0)
{
    SimCall call("glUniform1fARB", location, v0);
    SimContext* pContext = call.Context();
    // Gathers the separate arguments into the array form Uniform expects. The array is local, so
    // the pointer is good only until this function returns.
    const GLfloat values[] = {v0};
    if (pContext)
        pContext->Uniform(location, 1, 1, values, nullptr, false, GL_FALSE);
}

// One element of two components: the count stays 1 and the component number becomes 2.
void APIENTRY glUniform2fARB(GLint location, GLfloat v0, GLfloat v1)
{
    SimCall call("glUniform2fARB", location, v0, v1);
    SimContext* pContext = call.Context();
    const GLfloat values[] = {v0, v1};
    if (pContext)
        pContext->Uniform(location, 1, 2, values, nullptr, false, GL_FALSE);
}

// The component number has to match both the array length and the suffix of the entry point, here
// 3.
void APIENTRY glUniform3fARB(GLint location, GLfloat v0, GLfloat v1, GLfloat v2)
{
    SimCall call("glUniform3fARB", location, v0, v1, v2);
    SimContext* pContext = call.Context();
    const GLfloat values[] = {v0, v1, v2};
    if (pContext)
        pContext->Uniform(location, 1, 3, values, nullptr, false, GL_FALSE);
}

void APIENTRY glUniform4fARB(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3)
{
    // Floats are widened to double and logged in their short form, so the values 1, 0.5, 0 and 1
    // at location 2 give "glUniform4fARB(2, 1, 0.5, 0, 1)".
    SimCall call("glUniform4fARB", location, v0, v1, v2, v3);
    SimContext* pContext = call.Context();
    const GLfloat values[] = {v0, v1, v2, v3};
    if (pContext)
        pContext->Uniform(location, 1, 4, values, nullptr, false, GL_FALSE);
}

// The integer forms fill the second pointer and leave the float pointer null, which is how Uniform
// can tell the two kinds apart.
void APIENTRY glUniform1iARB(GLint location, GLint v0)
{
    SimCall call("glUniform1iARB", location, v0);
    SimContext* pContext = call.Context();
    // Kept as GLint with no conversion to float, so large values lose no digits on the way.
    const GLint values[] = {v0};
    if (pContext)
        pContext->Uniform(location, 1, 1, nullptr, values, false, GL_FALSE);
}

// Two integer components, handed over as one element.
void APIENTRY glUniform2iARB(GLint location, GLint v0, GLint v1)
{
    SimCall call("glUniform2iARB", location, v0, v1);
    SimContext* pContext = call.Context();
    const GLint values[] = {v0, v1};
    if (pContext)
        pContext->Uniform(location, 1, 2, nullptr, values, false, GL_FALSE);
}

// Three integer components; as in the float form, only the component number and the array differ
// from its neighbours.
void APIENTRY glUniform3iARB(GLint location, GLint v0, GLint v1, GLint v2)
{
    SimCall call("glUniform3iARB", location, v0, v1, v2);
    SimContext* pContext = call.Context();
    const GLint values[] = {v0, v1, v2};
    if (pContext)
        pContext->Uniform(location, 1, 3, nullptr, values, false, GL_FALSE);
}

// The last of the scalar and vector forms: the matrix flag is false and transpose is GL_FALSE, as
// neither has a meaning for a vector.
void APIENTRY glUniform4iARB(GLint location, GLint v0, GLint v1, GLint v2, GLint v3)
{
    SimCall call("glUniform4iARB", location, v0, v1, v2, v3);
    SimContext* pContext = call.Context();
    const GLint values[] = {v0, v1, v2, v3};
    if (pContext)
        pContext->Uniform(location, 1, 4, nullptr, values, false, GL_FALSE);
}

void APIENTRY glUniformMatrix2fvARB(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    // All values are logged, not just the pointer, so a test can compare matrix contents. A 2x2
    // matrix has 4 values, so a count of 3 logs 12. A count of zero or less logs "{}" and reads
    // nothing; a null pointer logs "null".
    SimCall call("glUniformMatrix2fvARB", location, count, transpose,
                 CallArgs::Floats(value && count > 0 ? 4 * count : 0, value));
    SimContext* pContext = call.Context();
    // A null value skips the operation, but a zero or negative count is still passed on for
    // Uniform to deal with.
    if (pContext && value)
        pContext->Uniform(location, count, 4, value, nullptr, true, transpose);
}

void APIENTRY glUniformMatrix3fvARB(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    // Nine values for each 3x3 matrix, so a count of 2 logs 18. The factor here must agree with
    // the 9 given to Uniform, or the log and the operation would cover different amounts of
    // memory.
    SimCall call("glUniformMatrix3fvARB", location, count, transpose,
                 CallArgs::Floats(value && count > 0 ? 9 * count : 0, value));
    SimContext* pContext = call.Context();
    // The 9 is the size of one matrix, not of the whole array; count goes separately. The values
    // stay in the caller's order and transpose is passed along, not applied here.
    if (pContext && value)
        pContext->Uniform(location, count, 9, value, nullptr, true, transpose);
}

void APIENTRY glUniformMatrix4fvARB(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    // Sixteen values for each 4x4 matrix, logged in memory order, so an identity matrix starts
    // "{1, 0, 0, 0, 0, 1".
    SimCall call("glUniformMatrix4fvARB", location, count, transpose,
                 CallArgs::Floats(value && count > 0 ? 16 * count : 0, value));
    SimContext* pContext = call.Context();
    if (pContext && value)
        pContext->Uniform(location, count, 16, value, nullptr, true, transpose);
}

// Reads from the program named by the handle, which need not be the one in use, so both program
// and location are passed.
void APIENTRY glGetUniformfvARB(GLhandleARB programObj, GLint location, GLfloat* params)
{
    SimCall call("glGetUniformfvARB", programObj, location, params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetUniformfv(programObj, location, params);
}

// The integer twin of glGetUniformfvARB; the two go to separate operations because the type of
// params differs.
void APIENTRY glGetUniformivARB(GLhandleARB programObj, GLint location, GLint* params)
{
    SimCall call("glGetUniformivARB", programObj, location, params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetUniformiv(programObj, location, params);
}

// Gives -1 without a context, as glGetUniformLocationARB does; GL uses the same value for a name
// that is no active attribute.
GLint APIENTRY glGetAttribLocationARB(GLhandleARB programObj, const GLcharARB* name)
{
    SimCall call("glGetAttribLocationARB", programObj, name);
    SimContext* pContext = call.Context();
    return pContext ? pContext->GetAttribLocation(programObj, name) : -1;
}

void APIENTRY glGenFramebuffersEXT(GLsizei n, GLuint* framebuffers)
{
    // The names do not exist yet when the arguments are logged, so the array shows as "ptr". The
    // delete functions, whose names are inputs, list them.
    SimCall call("glGenFramebuffersEXT", n, framebuffers);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GenFramebuffers(n, framebuffers);
}

// In EXT_framebuffer_object, name 0 stands for the framebuffer the window system provides; it is
// passed on like any other name.
void APIENTRY glBindFramebufferEXT(GLenum target, GLuint framebuffer)
{
    SimCall call("glBindFramebufferEXT", CallArgs::Hex(target), framebuffer);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BindFramebuffer(target, framebuffer);
}

// target says which framebuffer binding is changed, while textarget says which image of the
// texture is attached, such as a cube map face; the two must not be swapped though both are
// GLenum.
void APIENTRY glFramebufferTexture2DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
{
    SimCall call("glFramebufferTexture2DEXT", CallArgs::Hex(target), CallArgs::Hex(attachment),
                 CallArgs::Hex(textarget), texture, level);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->FramebufferTexture2D(target, attachment, textarget, texture, level);
}

GLenum APIENTRY glCheckFramebufferStatusEXT(GLenum target)
{
    SimCall call("glCheckFramebufferStatusEXT", CallArgs::Hex(target));
    SimContext* pContext = call.Context();
    // 0 is no status value, so a caller that compares with GL_FRAMEBUFFER_COMPLETE_EXT sees a
    // missing context as incomplete.
    return pContext ? pContext->CheckFramebufferStatus(target) : 0;
}

void APIENTRY glDeleteFramebuffersEXT(GLsizei n, const GLuint* framebuffers)
{
    // As with the other delete functions, the names are read for the log before the context is
    // tested, so the array must be valid in either case.
    SimCall call("glDeleteFramebuffersEXT", n, CallArgs::Names(n, framebuffers));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->DeleteFramebuffers(n, framebuffers);
}

GLboolean APIENTRY glIsFramebufferEXT(GLuint framebuffer)
{
    SimCall call("glIsFramebufferEXT", framebuffer);
    SimContext* pContext = call.Context();
    // The glIs functions answer GL_FALSE without a context, since no name can then belong to an
    // object.
    return pContext ? pContext->IsFramebuffer(framebuffer) : GL_FALSE;
}

// Four enumerants or pointers follow one another; attachment picks the attachment point and pname
// the property asked about it.
void APIENTRY glGetFramebufferAttachmentParameterivEXT(GLenum target, GLenum attachment, GLenum pname, GLint* params)
{
    SimCall call("glGetFramebufferAttachmentParameterivEXT", CallArgs::Hex(target), CallArgs::Hex(attachment),
                 CallArgs::Hex(pname), params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetFramebufferAttachmentParameteriv(target, attachment, pname, params);
}

void APIENTRY glGenRenderbuffersEXT(GLsizei n, GLuint* renderbuffers)
{
    SimCall call("glGenRenderbuffersEXT", n, renderbuffers);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GenRenderbuffers(n, renderbuffers);
}

void APIENTRY glBindRenderbufferEXT(GLenum target, GLuint renderbuffer)
{
    // The target is logged in hex and the name in decimal, which keeps enumerants and object names
    // apart in a log line.
    SimCall call("glBindRenderbufferEXT", CallArgs::Hex(target), renderbuffer);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BindRenderbuffer(target, renderbuffer);
}

void APIENTRY glRenderbufferStorageEXT(GLenum target, GLenum internalformat, GLsizei width, GLsizei height)
{
    SimCall call("glRenderbufferStorageEXT", CallArgs::Hex(target), CallArgs::Hex(internalformat), width, height);
    SimContext* pContext = call.Context();
    // Shares one operation with the multisample form; a sample count of 0 stands for storage
    // without multisampling.
    if (pContext)
        pContext->RenderbufferStorage(target, 0, internalformat, width, height);
}

// samples sits between target and internalformat, an order RenderbufferStorage shares, so the
// arguments pass straight through.
void APIENTRY glRenderbufferStorageMultisampleEXT(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                                                  GLsizei height)
{
    SimCall call("glRenderbufferStorageMultisampleEXT", CallArgs::Hex(target), samples, CallArgs::Hex(internalformat),
                 width, height);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->RenderbufferStorage(target, samples, internalformat, width, height);
}

// Like glFramebufferTexture2DEXT this has two targets: the framebuffer binding to change, and the
// kind of object that is attached to it.
void APIENTRY glFramebufferRenderbufferEXT(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                           GLuint renderbuffer)
{
    SimCall call("glFramebufferRenderbufferEXT", CallArgs::Hex(target), CallArgs::Hex(attachment),
                 CallArgs::Hex(renderbuffertarget), renderbuffer);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->FramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer);
}

void APIENTRY glDeleteRenderbuffersEXT(GLsizei n, const GLuint* renderbuffers)
{
    SimCall call("glDeleteRenderbuffersEXT", n, CallArgs::Names(n, renderbuffers));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->DeleteRenderbuffers(n, renderbuffers);
}

// Takes a single name and no target, so the answer does not depend on giving a binding point.
GLboolean APIENTRY glIsRenderbufferEXT(GLuint renderbuffer)
{
    SimCall call("glIsRenderbufferEXT", renderbuffer);
    SimContext* pContext = call.Context();
    return pContext ? pContext->IsRenderbuffer(renderbuffer) : GL_FALSE;
}

// Asks about whatever is bound to target, not about a name, so the caller must have bound the
// renderbuffer first.
void APIENTRY glGetRenderbufferParameterivEXT(GLenum target, GLenum pname, GLint* params)
{
    SimCall call("glGetRenderbufferParameterivEXT", CallArgs::Hex(target), CallArgs::Hex(pname), params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetRenderbufferParameteriv(target, pname, params);
}

// Both rectangles are given as two corners, not as corner and size. GL lets a corner pair run
// backwards to mirror the image, so the coordinates are neither ordered nor checked here.
void APIENTRY glBlitFramebufferEXT(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                                   GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    // The mask is a set of bits and is logged in hex too: GL_COLOR_BUFFER_BIT with
    // GL_DEPTH_BUFFER_BIT gives "0x4100".
    SimCall call("glBlitFramebufferEXT", srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, CallArgs::Hex(mask),
                 CallArgs::Hex(filter));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}

// texture is an enumerant, not an index: unit 2 arrives as GL_TEXTURE0_ARB + 2 and is logged as
// "0x84c2".
void APIENTRY glActiveTextureARB(GLenum texture)
{
    SimCall call("glActiveTextureARB", CallArgs::Hex(texture));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->ActiveTexture(texture);
}

// The unit is named by target in the same GL_TEXTURE0_ARB form, so the call does not depend on the
// unit chosen with glActiveTextureARB.
void APIENTRY glMultiTexCoord2fARB(GLenum target, GLfloat s, GLfloat t)
{
    SimCall call("glMultiTexCoord2fARB", CallArgs::Hex(target), s, t);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->MultiTexCoord2f(target, s, t);
}

// The components are passed on as given; no clamping to the range 0 to 1 takes place at this
// level.
void APIENTRY glBlendColorEXT(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    SimCall call("glBlendColorEXT", red, green, blue, alpha);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BlendColor(red, green, blue, alpha);
}

void APIENTRY glBlendEquationEXT(GLenum mode)
{
    SimCall call("glBlendEquationEXT", CallArgs::Hex(mode));
    SimContext* pContext = call.Context();
    // One mode for both colour and alpha is the separate form with equal arguments, so the context
    // needs only one operation. The log still shows the name the caller used.
    if (pContext)
        pContext->BlendEquationSeparate(mode, mode);
}

// The order is source and destination for colour, then source and destination for alpha. All four
// are GLenum, so a mix-up would compile without complaint.
void APIENTRY glBlendFuncSeparateEXT(GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha)
{
    SimCall call("glBlendFuncSeparateEXT", CallArgs::Hex(sfactorRGB), CallArgs::Hex(dfactorRGB),
                 CallArgs::Hex(sfactorAlpha), CallArgs::Hex(dfactorAlpha));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BlendFuncSeparate(sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha);
}

// Shares BlendEquationSeparate with glBlendEquationEXT, which passes its single mode twice.
void APIENTRY glBlendEquationSeparateEXT(GLenum modeRGB, GLenum modeAlpha)
{
    SimCall call("glBlendEquationSeparateEXT", CallArgs::Hex(modeRGB), CallArgs::Hex(modeAlpha));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BlendEquationSeparate(modeRGB, modeAlpha);
}

void APIENTRY glGenQueriesARB(GLsizei n, GLuint* ids)
{
    // ids receives the new names, so only the pointer's presence is logged, as in the other glGen
    // functions.
    SimCall call("glGenQueriesARB", n, ids);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GenQueries(n, ids);
}

void APIENTRY glDeleteQueriesARB(GLsizei n, const GLuint* ids)
{
    // The names to delete are inputs and are therefore listed in braces; n comes first as its own
    // argument.
    SimCall call("glDeleteQueriesARB", n, CallArgs::Names(n, ids));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->DeleteQueries(n, ids);
}

GLboolean APIENTRY glIsQueryARB(GLuint id)
{
    SimCall call("glIsQueryARB", id);
    SimContext* pContext = call.Context();
    return pContext ? pContext->IsQuery(id) : GL_FALSE;
}

// Ties a query name to a target. Counting samples and measuring time are separate targets, which
// is why the target is needed besides the name.
void APIENTRY glBeginQueryARB(GLenum target, GLuint id)
{
    SimCall call("glBeginQueryARB", CallArgs::Hex(target), id);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BeginQuery(target, id);
}

// Takes no name: GL allows one active query for a target, so the target alone identifies the query
// to end.
void APIENTRY glEndQueryARB(GLenum target)
{
    SimCall call("glEndQueryARB", CallArgs::Hex(target));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->EndQuery(target);
}

// Asks about a query target; results of a particular query come from the glGetQueryObject
// functions instead.
void APIENTRY glGetQueryivARB(GLenum target, GLenum pname, GLint* params)
{
    SimCall call("glGetQueryivARB", CallArgs::Hex(target), CallArgs::Hex(pname), params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetQueryiv(target, pname, params);
}

void APIENTRY glGetQueryObjectivARB(GLuint id, GLenum pname, GLint* params)
{
    SimCall call("glGetQueryObjectivARB", id, CallArgs::Hex(pname), params);
    SimContext* pContext = call.Context();
    // GetQueryObject stores 64-bit values, so the result is read into a local and then narrowed. A
    // time of 3 seconds, 3000000000 ns, exceeds the 32-bit range and becomes 2147483647. When
    // GetQueryObject returns false, params is left untouched.
    GLint64EXT nValue = 0;
    // A result too large for 32 bits reads as the largest 32-bit value.
    if (pContext && pContext->GetQueryObject(id, pname, &nValue))
        *params = static_cast<GLint>(std::min<GLint64EXT>(nValue, 0x7FFFFFFF));
}

// The 64-bit form needs no narrowing, so GetQueryObject writes straight to the caller's variable
// and its return value is not used.
void APIENTRY glGetQueryObjecti64vEXT(GLuint id, GLenum pname, GLint64EXT* params)
{
    SimCall call("glGetQueryObjecti64vEXT", id, CallArgs::Hex(pname), params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetQueryObject(id, pname, params);
}

void APIENTRY glGenBuffersARB(GLsizei n, GLuint* buffers)
{
    SimCall call("glGenBuffersARB", n, buffers);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GenBuffers(n, buffers);
}

// Name 0 is passed on as it is; in GL it takes the current buffer off the target.
void APIENTRY glBindBufferARB(GLenum target, GLuint buffer)
{
    SimCall call("glBindBufferARB", CallArgs::Hex(target), buffer);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BindBuffer(target, buffer);
}

void APIENTRY glBufferDataARB(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage)
{
    // A null data pointer is legal in GL and reserves storage without filling it; the log shows
    // that case as "null" and an upload as "ptr".
    SimCall call("glBufferDataARB", CallArgs::Hex(target), size, data, CallArgs::Hex(usage));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BufferData(target, size, data, usage);
}

// offset and size count bytes from the start of the buffer bound to target; they are passed on
// unchecked, so any range test is up to BufferSubData.
void APIENTRY glBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data)
{
    SimCall call("glBufferSubDataARB", CallArgs::Hex(target), offset, size, data);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BufferSubData(target, offset, size, data);
}

void APIENTRY glGetBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size, void* data)
{
    // data is the destination here, the reverse of glBufferSubDataARB, but it logs the same way
    // because only the pointer is looked at.
    SimCall call("glGetBufferSubDataARB", CallArgs::Hex(target), offset, size, data);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetBufferSubData(target, offset, size, data);
}

// Returns null without a context, the value GL also returns when mapping fails, so callers need
// one test for both.
void* APIENTRY glMapBufferARB(GLenum target, GLenum access)
{
    SimCall call("glMapBufferARB", CallArgs::Hex(target), CallArgs::Hex(access));
    SimContext* pContext = call.Context();
    return pContext ? pContext->MapBuffer(target, access) : nullptr;
}

// GL_FALSE is also GL's sign that the contents were lost while mapped, so a caller sees a missing
// context as a failed unmap.
GLboolean APIENTRY glUnmapBufferARB(GLenum target)
{
    SimCall call("glUnmapBufferARB", CallArgs::Hex(target));
    SimContext* pContext = call.Context();
    return pContext ? pContext->UnmapBuffer(target) : GL_FALSE;
}

void APIENTRY glDeleteBuffersARB(GLsizei n, const GLuint* buffers)
{
    // Buffer names go through Names as in the other array deletes; a null array is logged as
    // "null" and is still passed on to DeleteBuffers.
    SimCall call("glDeleteBuffersARB", n, CallArgs::Names(n, buffers));
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->DeleteBuffers(n, buffers);
}

GLboolean APIENTRY glIsBufferARB(GLuint buffer)
{
    SimCall call("glIsBufferARB", buffer);
    SimContext* pContext = call.Context();
    return pContext ? pContext->IsBuffer(buffer) : GL_FALSE;
}

void APIENTRY glGetBufferParameterivARB(GLenum target, GLenum pname, GLint* params)
{
    SimCall call("glGetBufferParameterivARB", CallArgs::Hex(target), CallArgs::Hex(pname), params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetBufferParameteriv(target, pname, params);
}

// Only index, size, type and stride reach the context; normalized and pointer appear in the
// arguments alone. A test that cares about those two has to look at the log.
void APIENTRY glVertexAttribPointerARB(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                       const void* pointer)
{
    // With a buffer bound, pointer is a byte offset in GL, so offset 0 is logged as "null" and any
    // other offset as "ptr".
    SimCall call("glVertexAttribPointerARB", index, size, CallArgs::Hex(type), normalized, stride, pointer);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->VertexAttribPointer(index, size, type, stride);
}

void APIENTRY glEnableVertexAttribArrayARB(GLuint index)
{
    // The index is a generic attribute number and not an enumerant, so it is logged in decimal.
    SimCall call("glEnableVertexAttribArrayARB", index);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->EnableVertexAttribArray(index);
}

void APIENTRY glDisableVertexAttribArrayARB(GLuint index)
{
    SimCall call("glDisableVertexAttribArrayARB", index);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->EnableVertexAttribArray(index);
}

// In GL such a binding takes effect at the next link of the program, so callers make it before
// glLinkProgramARB.
void APIENTRY glBindAttribLocationARB(GLhandleARB programObj, GLuint index, const GLcharARB* name)
{
    SimCall call("glBindAttribLocationARB", programObj, index, name);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->BindAttribLocation(programObj, index, name);
}

// Takes a program target and no handle, unlike glGetObjectParameterivARB, so the answer concerns
// the target and not a shader object.
void APIENTRY glGetProgramivARB(GLenum target, GLenum pname, GLint* params)
{
    SimCall call("glGetProgramivARB", CallArgs::Hex(target), CallArgs::Hex(pname), params);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->GetProgramiv(target, pname, params);
}

void APIENTRY glDrawArraysInstancedEXT(GLenum mode, GLint start, GLsizei count, GLsizei primcount)
{
    SimCall call("glDrawArraysInstancedEXT", CallArgs::Hex(mode), start, count, primcount);
    SimContext* pContext = call.Context();
    // The first vertex is logged but not passed on. The 0 in the place of the index type marks a
    // draw without indices, which lets both instanced draws share one operation.
    if (pContext)
        pContext->DrawInstanced(mode, count, 0, primcount);
}

void APIENTRY glDrawElementsInstancedEXT(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                         GLsizei primcount)
{
    SimCall call("glDrawElementsInstancedEXT", CallArgs::Hex(mode), count, CallArgs::Hex(type), indices, primcount);
    SimContext* pContext = call.Context();
    // The real index type goes where glDrawArraysInstancedEXT puts 0; the indices pointer is
    // logged but not passed on.
    if (pContext)
        pContext->DrawInstanced(mode, count, type, primcount);
}

// pname is an enumerant and logged in hex, while value is logged in decimal, so a vertex count of
// 3 reads as 3.
void APIENTRY glProgramParameteriEXT(GLuint program, GLenum pname, GLint value)
{
    SimCall call("glProgramParameteriEXT", program, CallArgs::Hex(pname), value);
    SimContext* pContext = call.Context();
    if (pContext)
        pContext->ProgramParameteri(program, pname, value);
}

// One GPU with the configured memory: enough for the library's total-memory detection.
UINT WINAPI wglGetGPUIDsAMD(UINT maxCount, UINT* ids)
{
    // No context is asked for, so this works before one is current. The SimCall is still made,
    // which puts the call through the same path as the GL functions.
    SimCall call("wglGetGPUIDsAMD", maxCount, static_cast<const void*>(ids));
    if (ids && maxCount > 0)
        ids[0] = kOnlyGpu;
    // The number of GPUs is returned even when ids is null or maxCount is 0, so a caller can ask
    // for the count first and fetch the ids afterwards.
    return 1;
}

INT WINAPI wglGetGPUInfoAMD(UINT id, INT property, GLenum dataType, UINT size, void* data)
{
    SimCall call("wglGetGPUInfoAMD", id, CallArgs::Hex(static_cast<unsigned int>(property)), CallArgs::Hex(dataType),
                 size, data);
    // Exactly one question has an answer: the memory of the one GPU as an unsigned integer.
    // Another id, property or data type gives -1 and leaves data untouched.
    if (id != kOnlyGpu || property != kGpuRamAmd || dataType != GL_UNSIGNED_INT)
        return -1;
    // Read from the configuration on each call, so a new figure set by a test shows at once. The
    // default is 1024, in megabytes as the kind's name says; one UINT is written however large
    // size is.
    if (data && size > 0)
        *static_cast<UINT*>(data) = static_cast<UINT>(call.Driver().Config().Memory(SimGLMemory::AmdGpuRamMB));
    return 1;
}

// One row of the lookup table: the name a program asks for and the function that answers it. The
// names are string literals, so nothing has to be freed.
struct Entry
{
    const char* pszName;
    void (*pfn)();
};

// Entry points are stored as void (*)(), the one function type that converts to and from
// every other without a cast-function-type warning.
template <typename F> Entry Make(const char* pszName, F pfn)
{
    // The stored type serves only for keeping the pointer. It must be cast back to the function's
    // own signature and calling convention before it is called.
    return Entry{pszName, reinterpret_cast<void (*)()>(pfn)};
}

// The only way to the functions above, which have internal linkage: one without a row here cannot
// be reached from outside. Row order has no effect on the result as long as each name appears
// once, and a new entry point needs both its function and its row.
const Entry kEntries[] = {
    Make("glCreateShaderObjectARB", glCreateShaderObjectARB),
    Make("glCreateProgramObjectARB", glCreateProgramObjectARB),
    Make("glShaderSourceARB", glShaderSourceARB),
    Make("glCompileShaderARB", glCompileShaderARB),
    Make("glGetObjectParameterivARB", glGetObjectParameterivARB),
    Make("glAttachObjectARB", glAttachObjectARB),
    Make("glDetachObjectARB", glDetachObjectARB),
    Make("glDeleteObjectARB", glDeleteObjectARB),
    Make("glLinkProgramARB", glLinkProgramARB),
    Make("glDeleteProgramsARB", glDeleteProgramsARB),
    Make("glGetActiveUniformARB", glGetActiveUniformARB),
    Make("glGetInfoLogARB", glGetInfoLogARB),
    Make("glUseProgramObjectARB", glUseProgramObjectARB),
    Make("glGetHandleARB", glGetHandleARB),
    Make("glGetUniformLocationARB", glGetUniformLocationARB),
    Make("glUniform1fARB", glUniform1fARB),
    Make("glUniform2fARB", glUniform2fARB),
    Make("glUniform3fARB", glUniform3fARB),
    Make("glUniform4fARB", glUniform4fARB),
    Make("glUniform1iARB", glUniform1iARB),
    Make("glUniform2iARB", glUniform2iARB),
    Make("glUniform3iARB", glUniform3iARB),
    Make("glUniform4iARB", glUniform4iARB),
    Make("glUniformMatrix2fvARB", glUniformMatrix2fvARB),
    Make("glUniformMatrix3fvARB", glUniformMatrix3fvARB),
    Make("glUniformMatrix4fvARB", glUniformMatrix4fvARB),
    Make("glGetUniformfvARB", glGetUniformfvARB),
    Make("glGetUniformivARB", glGetUniformivARB),
    Make("glGetAttribLocationARB", glGetAttribLocationARB),
    Make("glGenFramebuffersEXT", glGenFramebuffersEXT),
    Make("glBindFramebufferEXT", glBindFramebufferEXT),
    Make("glFramebufferTexture2DEXT", glFramebufferTexture2DEXT),
    Make("glCheckFramebufferStatusEXT", glCheckFramebufferStatusEXT),
    Make("glDeleteFramebuffersEXT", glDeleteFramebuffersEXT),
    Make("glIsFramebufferEXT", glIsFramebufferEXT),
    Make("glGetFramebufferAttachmentParameterivEXT", glGetFramebufferAttachmentParameterivEXT),
    Make("glGenRenderbuffersEXT", glGenRenderbuffersEXT),
    Make("glBindRenderbufferEXT", glBindRenderbufferEXT),
    Make("glRenderbufferStorageEXT", glRenderbufferStorageEXT),
    Make("glRenderbufferStorageMultisampleEXT", glRenderbufferStorageMultisampleEXT),
    Make("glFramebufferRenderbufferEXT", glFramebufferRenderbufferEXT),
    Make("glDeleteRenderbuffersEXT", glDeleteRenderbuffersEXT),
    Make("glIsRenderbufferEXT", glIsRenderbufferEXT),
    Make("glGetRenderbufferParameterivEXT", glGetRenderbufferParameterivEXT),
    Make("glBlitFramebufferEXT", glBlitFramebufferEXT),
    Make("glActiveTextureARB", glActiveTextureARB),
    Make("glMultiTexCoord2fARB", glMultiTexCoord2fARB),
    Make("glBlendColorEXT", glBlendColorEXT),
    Make("glBlendEquationEXT", glBlendEquationEXT),
    Make("glBlendFuncSeparateEXT", glBlendFuncSeparateEXT),
    Make("glBlendEquationSeparateEXT", glBlendEquationSeparateEXT),
    Make("glGenQueriesARB", glGenQueriesARB),
    Make("glDeleteQueriesARB", glDeleteQueriesARB),
    Make("glIsQueryARB", glIsQueryARB),
    Make("glBeginQueryARB", glBeginQueryARB),
    Make("glEndQueryARB", glEndQueryARB),
    Make("glGetQueryivARB", glGetQueryivARB),
    Make("glGetQueryObjectivARB", glGetQueryObjectivARB),
    Make("glGetQueryObjecti64vEXT", glGetQueryObjecti64vEXT),
    Make("glGenBuffersARB", glGenBuffersARB),
    Make("glBindBufferARB", glBindBufferARB),
    Make("glBufferDataARB", glBufferDataARB),
    Make("glBufferSubDataARB", glBufferSubDataARB),
    Make("glGetBufferSubDataARB", glGetBufferSubDataARB),
    Make("glMapBufferARB", glMapBufferARB),
    Make("glUnmapBufferARB", glUnmapBufferARB),
    Make("glDeleteBuffersARB", glDeleteBuffersARB),
    Make("glIsBufferARB", glIsBufferARB),
    Make("glGetBufferParameterivARB", glGetBufferParameterivARB),
    Make("glVertexAttribPointerARB", glVertexAttribPointerARB),
    Make("glEnableVertexAttribArrayARB", glEnableVertexAttribArrayARB),
    Make("glDisableVertexAttribArrayARB", glDisableVertexAttribArrayARB),
    Make("glBindAttribLocationARB", glBindAttribLocationARB),
    Make("glGetProgramivARB", glGetProgramivARB),
    Make("glDrawArraysInstancedEXT", glDrawArraysInstancedEXT),
    Make("glDrawElementsInstancedEXT", glDrawElementsInstancedEXT),
    Make("glProgramParameteriEXT", glProgramParameteriEXT),
    Make("wglGetGPUIDsAMD", wglGetGPUIDsAMD),
    Make("wglGetGPUInfoAMD", wglGetGPUInfoAMD),
};
} // namespace

// Searches the table from the top for an exact, case-sensitive match, so pszName must not be null.
// The hidden names in DriverConfig are not consulted here; a caller that wants them honoured has
// to ask IsHidden itself.
PROC ExtensionEntryPoints::Find(const char* pszName)
{
    for (const Entry& entry : kEntries)
        if (std::strcmp(entry.pszName, pszName) == 0)
            return reinterpret_cast<PROC>(entry.pfn);
    // Null is also what wglGetProcAddress gives for an unknown name, so the result can be handed
    // on unchanged.
    return nullptr;
}
