// The OpenGL 1.1 functions the simulated opengl32.dll exports. Without a current context they do
// nothing and return zero, except glGetError, which reports GL_INVALID_OPERATION as Wine's
// opengl32 does.
#include "testing/simgl/SimCall.h"

#include <GL/glext.h>

// Forwards an exported GL call to the SimContext of the current context, the pattern the other
// functions share: a SimCall is built first from the function's name and arguments, then the work
// goes to the object that call.Context() returns. The SimCall comes before the null test, so it is
// also built for calls made with no context. State such as bindings, matrices and errors is kept
// behind the context; the functions here hold none and only convert or check arguments where the
// GL signature differs from the context's method.
GLenum APIENTRY glGetError()
{
    SimCall call("glGetError");
    // With no context the same error comes back on each call, so a caller that loops until
    // GL_NO_ERROR would not finish.
    return call.Context() ? call.Context()->GetError() : GL_INVALID_OPERATION;
}

// The result can be null, so a caller has to test it before using it as a string.
const GLubyte* APIENTRY glGetString(GLenum name)
{
    SimCall call("glGetString", CallArgs::Hex(name));
    return call.Context() ? call.Context()->GetString(name) : nullptr;
}

// Without a context params is left unwritten, so the caller's variable keeps its earlier value.
// The float, double and boolean forms below behave the same way.
void APIENTRY glGetIntegerv(GLenum pname, GLint* params)
{
    SimCall call("glGetIntegerv", CallArgs::Hex(pname), params);
    if (SimContext* pContext = call.Context())
        pContext->GetIntegerv(pname, params);
}

void APIENTRY glGetFloatv(GLenum pname, GLfloat* params)
{
    SimCall call("glGetFloatv", CallArgs::Hex(pname), params);
    if (SimContext* pContext = call.Context())
        pContext->GetFloatv(pname, params);
}

void APIENTRY glGetDoublev(GLenum pname, GLdouble* params)
{
    SimCall call("glGetDoublev", CallArgs::Hex(pname), params);
    if (SimContext* pContext = call.Context())
        pContext->GetDoublev(pname, params);
}

void APIENTRY glGetBooleanv(GLenum pname, GLboolean* params)
{
    SimCall call("glGetBooleanv", CallArgs::Hex(pname), params);
    if (SimContext* pContext = call.Context())
        pContext->GetBooleanv(pname, params);
}

void APIENTRY glEnable(GLenum cap)
{
    SimCall call("glEnable", CallArgs::Hex(cap));
    if (SimContext* pContext = call.Context())
        pContext->Enable(cap, true);
}

void APIENTRY glDisable(GLenum cap)
{
    SimCall call("glDisable", CallArgs::Hex(cap));
    // Disabling shares the context's Enable method with glEnable; only the flag differs.
    if (SimContext* pContext = call.Context())
        pContext->Enable(cap, false);
}

GLboolean APIENTRY glIsEnabled(GLenum cap)
{
    SimCall call("glIsEnabled", CallArgs::Hex(cap));
    return call.Context() ? call.Context()->IsEnabled(cap) : GL_FALSE;
}

void APIENTRY glGenTextures(GLsizei n, GLuint* textures)
{
    // Only the pointer is passed here, because the names do not exist until GenTextures has filled
    // the array.
    SimCall call("glGenTextures", n, textures);
    if (SimContext* pContext = call.Context())
        pContext->GenTextures(n, textures);
}

void APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures)
{
    // Here the names are input and already valid, so they are passed with their count rather than
    // as a bare pointer, unlike in glGenTextures.
    SimCall call("glDeleteTextures", n, CallArgs::Names(n, textures));
    if (SimContext* pContext = call.Context())
        pContext->DeleteTextures(n, textures);
}

void APIENTRY glBindTexture(GLenum target, GLuint texture)
{
    SimCall call("glBindTexture", CallArgs::Hex(target), texture);
    if (SimContext* pContext = call.Context())
        pContext->BindTexture(target, texture);
}

GLboolean APIENTRY glIsTexture(GLuint texture)
{
    SimCall call("glIsTexture", texture);
    return call.Context() ? call.Context()->IsTexture(texture) : GL_FALSE;
}

void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    // The internal format is declared GLint but normally carries an enum, hence Hex as for the
    // other enums. A null pixels is legal in GL and allocates the image without data, so it is
    // forwarded rather than rejected.
    SimCall call("glTexImage2D", CallArgs::Hex(target), level, CallArgs::Hex(internalformat), width, height, border,
                 CallArgs::Hex(format), CallArgs::Hex(type), pixels);
    if (SimContext* pContext = call.Context())
        pContext->TexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

void APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                              GLenum format, GLenum type, const GLvoid* pixels)
{
    SimCall call("glTexSubImage2D", CallArgs::Hex(target), level, xoffset, yoffset, width, height,
                 CallArgs::Hex(format), CallArgs::Hex(type), pixels);
    if (SimContext* pContext = call.Context())
        pContext->TexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void APIENTRY glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels)
{
    SimCall call("glGetTexImage", CallArgs::Hex(target), level, CallArgs::Hex(format), CallArgs::Hex(type), pixels);
    if (SimContext* pContext = call.Context())
        pContext->GetTexImage(target, level, format, type, pixels);
}

void APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    // The integer form mostly carries enums, such as GL_LINEAR (0x2601), so param is given in hex;
    // glTexParameterf passes its float as it is.
    SimCall call("glTexParameteri", CallArgs::Hex(target), CallArgs::Hex(pname), CallArgs::Hex(param));
    // The context takes parameters as floats. Enum values survive the conversion exactly, since a
    // float holds every integer up to 16777216: GL_CLAMP_TO_EDGE, 33071, becomes 33071.0.
    const GLfloat value = static_cast<GLfloat>(param);
    // The last argument is false for the scalar forms and true for the vector forms. Here the
    // pointer leads to a single float, so code behind TexParameter must not read four values when
    // the flag is false.
    if (SimContext* pContext = call.Context())
        pContext->TexParameter(target, pname, &value, false);
}

void APIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param)
{
    SimCall call("glTexParameterf", CallArgs::Hex(target), CallArgs::Hex(pname), param);
    if (SimContext* pContext = call.Context())
        pContext->TexParameter(target, pname, &param, false);
}

void APIENTRY glTexParameteriv(GLenum target, GLenum pname, const GLint* params)
{
    SimCall call("glTexParameteriv", CallArgs::Hex(target), CallArgs::Hex(pname), params);
    // The null test on params has to precede the loop, which reads through it.
    SimContext* pContext = call.Context();
    if (!pContext || !params)
        return;
    // An integer border colour is normalised: the largest integer stands for 1.0.
    const bool bColor = pname == GL_TEXTURE_BORDER_COLOR;
    // Four slots make room for a border colour; for other parameters only the first is filled and
    // the rest stay zero.
    GLfloat values[4] = {0, 0, 0, 0};
    // The loop reads one integer unless the parameter is the border colour, because callers may
    // pass the address of a single variable. The division is done in double, as the divisor does
    // not fit a float exactly: 1073741824 gives about 0.5, while a filter such as GL_NEAREST
    // simply becomes 9728.0.
    for (int i = 0; i < (bColor ? 4 : 1); ++i)
        values[i] = bColor ? static_cast<GLfloat>(params[i] / 2147483647.0) : static_cast<GLfloat>(params[i]);
    pContext->TexParameter(target, pname, values, true);
}

// The caller's array is passed on without a copy, so it may hold just one float unless pname is
// the border colour.
void APIENTRY glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params)
{
    SimCall call("glTexParameterfv", CallArgs::Hex(target), CallArgs::Hex(pname), params);
    if (SimContext* pContext = call.Context())
        if (params)
            pContext->TexParameter(target, pname, params, true);
}

void APIENTRY glGetTexParameteriv(GLenum target, GLenum pname, GLint* params)
{
    SimCall call("glGetTexParameteriv", CallArgs::Hex(target), CallArgs::Hex(pname), params);
    if (SimContext* pContext = call.Context())
        pContext->GetTexParameteriv(target, pname, params);
}

void APIENTRY glGetTexParameterfv(GLenum target, GLenum pname, GLfloat* params)
{
    SimCall call("glGetTexParameterfv", CallArgs::Hex(target), CallArgs::Hex(pname), params);
    if (SimContext* pContext = call.Context())
        pContext->GetTexParameterfv(target, pname, params);
}

void APIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params)
{
    SimCall call("glGetTexLevelParameteriv", CallArgs::Hex(target), level, CallArgs::Hex(pname), params);
    if (SimContext* pContext = call.Context())
        pContext->GetTexLevelParameteriv(target, level, pname, params);
}

// The value is an ordinary number, such as an alignment of 4, so only pname is given in hex.
void APIENTRY glPixelStorei(GLenum pname, GLint param)
{
    SimCall call("glPixelStorei", CallArgs::Hex(pname), param);
    if (SimContext* pContext = call.Context())
        pContext->PixelStorei(pname, param);
}

void APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    SimCall call("glReadPixels", x, y, width, height, CallArgs::Hex(format), CallArgs::Hex(type), pixels);
    if (SimContext* pContext = call.Context())
        pContext->ReadPixels(x, y, width, height, format, type, pixels);
}

void APIENTRY glClear(GLbitfield mask)
{
    SimCall call("glClear", CallArgs::Hex(mask));
    if (SimContext* pContext = call.Context())
        pContext->Clear(mask);
}

void APIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    // The components are passed on as given; no clamping to the range 0 to 1 takes place here.
    SimCall call("glClearColor", red, green, blue, alpha);
    if (SimContext* pContext = call.Context())
        pContext->ClearColor(red, green, blue, alpha);
}

void APIENTRY glClearDepth(GLclampd depth)
{
    SimCall call("glClearDepth", depth);
    if (SimContext* pContext = call.Context())
        pContext->ClearDepth(depth);
}

void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    SimCall call("glViewport", x, y, width, height);
    if (SimContext* pContext = call.Context())
        pContext->Viewport(x, y, width, height);
}

void APIENTRY glDrawBuffer(GLenum mode)
{
    SimCall call("glDrawBuffer", CallArgs::Hex(mode));
    if (SimContext* pContext = call.Context())
        pContext->DrawBuffer(mode);
}

void APIENTRY glReadBuffer(GLenum mode)
{
    SimCall call("glReadBuffer", CallArgs::Hex(mode));
    if (SimContext* pContext = call.Context())
        pContext->ReadBuffer(mode);
}

void APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor)
{
    SimCall call("glBlendFunc", CallArgs::Hex(sfactor), CallArgs::Hex(dfactor));
    // One pair of factors serves both colour and alpha, so it is passed twice: GL_SRC_ALPHA with
    // GL_ONE_MINUS_SRC_ALPHA arrives as source, destination, source, destination.
    if (SimContext* pContext = call.Context())
        pContext->BlendFuncSeparate(sfactor, dfactor, sfactor, dfactor);
}

void APIENTRY glMatrixMode(GLenum mode)
{
    SimCall call("glMatrixMode", CallArgs::Hex(mode));
    if (SimContext* pContext = call.Context())
        pContext->MatrixMode(mode);
}

void APIENTRY glPushMatrix()
{
    SimCall call("glPushMatrix");
    if (SimContext* pContext = call.Context())
        pContext->PushMatrix();
}

void APIENTRY glPopMatrix()
{
    SimCall call("glPopMatrix");
    if (SimContext* pContext = call.Context())
        pContext->PopMatrix();
}

void APIENTRY glLoadIdentity()
{
    SimCall call("glLoadIdentity");
    if (SimContext* pContext = call.Context())
        pContext->LoadIdentity();
}

void APIENTRY glLoadMatrixf(const GLfloat* m)
{
    // This runs before the null test below, so the count drops to 0 for a null matrix; otherwise
    // all 16 elements are given.
    SimCall call("glLoadMatrixf", CallArgs::Floats(m ? 16 : 0, m));
    if (SimContext* pContext = call.Context())
        if (m)
            pContext->LoadMatrixf(m);
}

// A null matrix leaves the current one unmultiplied, and the context is not called. The count in
// the SimCall needs its own null check, as in glLoadMatrixf.
void APIENTRY glMultMatrixf(const GLfloat* m)
{
    SimCall call("glMultMatrixf", CallArgs::Floats(m ? 16 : 0, m));
    if (SimContext* pContext = call.Context())
        if (m)
            pContext->MultMatrixf(m);
}

void APIENTRY glPushAttrib(GLbitfield mask)
{
    SimCall call("glPushAttrib", CallArgs::Hex(mask));
    if (SimContext* pContext = call.Context())
        pContext->PushAttrib(mask);
}

void APIENTRY glPopAttrib()
{
    SimCall call("glPopAttrib");
    if (SimContext* pContext = call.Context())
        pContext->PopAttrib();
}

void APIENTRY glFlush()
{
    // Nothing is forwarded to the context, so the SimCall is the function's whole effect; the
    // variable looks unused but must stay for the call to be seen.
    SimCall call("glFlush");
}

// Like glFlush, this builds its SimCall and returns without asking the context for anything, so
// there is no wait here.
void APIENTRY glFinish()
{
    SimCall call("glFinish");
}
