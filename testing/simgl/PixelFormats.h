// The pixel formats the simulated driver offers (32-bit RGBA with 24-bit depth and 8-bit stencil,
// double- or single-buffered) and the format set on each device context. A window's format is
// kept as a window property, so it lives and dies with the window as it does on Windows.
#pragma once

#include <windows.h>

#include <map>

class PixelFormats
{
public:
    static const int kCount = 2;
    static bool IsDoubleBuffered(int nFormat) { return nFormat == 1; }

    int Choose(const PIXELFORMATDESCRIPTOR* pRequest) const;
    // kCount, after filling *pDescriptor when it is given; 0 with ERROR_INVALID_PARAMETER for a
    // format that does not exist.
    int Describe(int nFormat, UINT nBytes, PIXELFORMATDESCRIPTOR* pDescriptor) const;
    int Get(HDC hDC) const;
    // A window or device context takes one format for good; setting another fails.
    bool Set(HDC hDC, int nFormat);

private:
    std::map<HDC, int> m_windowlessFormats;
};
