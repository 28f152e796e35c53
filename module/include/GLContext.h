// GLContext: a WGL rendering context and the device context it is made current with, the value that
// names a context across the interfaces. Two 32-bit handles (8 bytes), passed by value.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include <windows.h>

#pragma pack(push, 4)

class GLContext
{
public:
    GLContext() : m_hRC(NULL), m_hDC(NULL) {}
    GLContext(HGLRC hRC, HDC hDC) : m_hRC(hRC), m_hDC(hDC) {}

    HGLRC GetRC() const { return m_hRC; }
    HDC GetDC() const { return m_hDC; }

    // Equality and order look at the rendering context alone, ordered as an unsigned number: one
    // context used with two device contexts is still one context.
    bool operator==(const GLContext& other) const { return m_hRC == other.m_hRC; }
    bool operator!=(const GLContext& other) const { return m_hRC != other.m_hRC; }
    bool operator<(const GLContext& other) const
    {
        return reinterpret_cast<UINT_PTR>(m_hRC) < reinterpret_cast<UINT_PTR>(other.m_hRC);
    }

private:
    HGLRC m_hRC;
    HDC m_hDC;
};
WARDEN_CHECK_SIZE(GLContext, 8);

#pragma pack(pop)

#endif // __cplusplus
