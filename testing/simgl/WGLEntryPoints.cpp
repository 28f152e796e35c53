// The WGL functions the simulated opengl32.dll exports, including the pixel-format ones that
// Wine's gdi32 forwards ChoosePixelFormat, SetPixelFormat, DescribePixelFormat, GetPixelFormat
// and SwapBuffers to.
#include "testing/simgl/ExtensionEntryPoints.h"
#include "testing/simgl/SimCall.h"

// Each entry point first builds a SimCall from its name and arguments, then gets its answer
// through that object: from the driver for contexts and pixel formats, or from the current
// context. Building it first lets a call be counted and logged even when it then fails. The five
// functions declared here take C linkage for their definitions below from this block.
extern "C"
{
    int WINAPI wglChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd);
    int WINAPI wglDescribePixelFormat(HDC hdc, int iPixelFormat, UINT nBytes, PIXELFORMATDESCRIPTOR* ppfd);
    int WINAPI wglGetPixelFormat(HDC hdc);
    BOOL WINAPI wglSetPixelFormat(HDC hdc, int iPixelFormat, const PIXELFORMATDESCRIPTOR* ppfd);
    BOOL WINAPI wglSwapBuffers(HDC hdc);
}

HGLRC WINAPI wglCreateContext(HDC hdc)
{
    SimCall call("wglCreateContext", CallArgs::Handle(hdc));
    return call.Driver().CreateContext(hdc);
}

WINBOOL WINAPI wglDeleteContext(HGLRC hglrc)
{
    SimCall call("wglDeleteContext", CallArgs::Handle(hglrc));
    return call.Driver().DeleteContext(hglrc);
}

WINBOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc)
{
    SimCall call("wglMakeCurrent", CallArgs::Handle(hdc), CallArgs::Handle(hglrc));
    return call.Driver().MakeCurrent(hdc, hglrc);
}

HGLRC WINAPI wglGetCurrentContext()
{
    SimCall call("wglGetCurrentContext");
    return call.Driver().CurrentHandle();
}

HDC WINAPI wglGetCurrentDC()
{
    SimCall call("wglGetCurrentDC");
    // Without a current context there is no DC to report, so the result is null.
    return call.Context() ? call.Context()->CurrentDC() : nullptr;
}

WINBOOL WINAPI wglShareLists(HGLRC hglrc1, HGLRC hglrc2)
{
    SimCall call("wglShareLists", CallArgs::Handle(hglrc1), CallArgs::Handle(hglrc2));
    return call.Driver().ShareLists(hglrc1, hglrc2);
}

// The hidden names are tested at every lookup, so the same name can give a pointer now and null
// after a later HideEntryPoint.
PROC WINAPI wglGetProcAddress(LPCSTR lpszProc)
{
    SimCall call("wglGetProcAddress", lpszProc);
    // Extension entry points belong to a context: none without one, and none that are hidden.
    if (!call.Context() || !lpszProc || call.Driver().Config().IsHidden(lpszProc))
        return nullptr;
    return ExtensionEntryPoints::Find(lpszProc);
}

int WINAPI wglChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd)
{
    SimCall call("wglChoosePixelFormat", CallArgs::Handle(hdc), ppfd);
    // The DC is only recorded; the choice rests on the descriptor alone.
    return call.Driver().Formats().Choose(ppfd);
}

int WINAPI wglDescribePixelFormat(HDC hdc, int iPixelFormat, UINT nBytes, PIXELFORMATDESCRIPTOR* ppfd)
{
    SimCall call("wglDescribePixelFormat", CallArgs::Handle(hdc), iPixelFormat, nBytes, ppfd);
    // Describe gets no DC, so a format index means the same whichever DC the caller passes.
    return call.Driver().Formats().Describe(iPixelFormat, nBytes, ppfd);
}

int WINAPI wglGetPixelFormat(HDC hdc)
{
    SimCall call("wglGetPixelFormat", CallArgs::Handle(hdc));
    return call.Driver().Formats().Get(hdc);
}

BOOL WINAPI wglSetPixelFormat(HDC hdc, int iPixelFormat, const PIXELFORMATDESCRIPTOR* ppfd)
{
    SimCall call("wglSetPixelFormat", CallArgs::Handle(hdc), iPixelFormat, ppfd);
    // The index alone decides which format is set; the descriptor is recorded but not passed to
    // Set.
    return call.Driver().Formats().Set(hdc, iPixelFormat) ? TRUE : FALSE;
}

BOOL WINAPI wglSwapBuffers(HDC hdc)
{
    SimCall call("wglSwapBuffers", CallArgs::Handle(hdc));
    // Nothing is presented: the call succeeds exactly when Get reports a nonzero pixel format for
    // the DC.
    return call.Driver().Formats().Get(hdc) != 0 ? TRUE : FALSE;
}
