// Pixel-format choice, description and storage of the simulated driver.
#include "testing/simgl/PixelFormats.h"

#include <algorithm>
#include <cstring>

namespace
{
// Picks, describes and records pixel formats. Choose and Describe follow fixed rules, while Set
// and Get share one record per target: a window property when the device context belongs to a
// window, otherwise an entry in m_windowlessFormats. Formats count from 1, so 0 can mean that none
// is set.
const char kFormatProperty[] = "SimGL.PixelFormat";
} // namespace

int PixelFormats::Choose(const PIXELFORMATDESCRIPTOR* pRequest) const
{
    if (!pRequest)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only the buffering flags decide; colour, depth and stencil wishes are ignored. A request
    // that accepts either kind gets the double-buffered format 1.
    const bool bSingle = !(pRequest->dwFlags & (PFD_DOUBLEBUFFER | PFD_DOUBLEBUFFER_DONTCARE));
    return bSingle ? 2 : 1;
}

int PixelFormats::Describe(int nFormat, UINT nBytes, PIXELFORMATDESCRIPTOR* pDescriptor) const
{
    if (!pDescriptor)
        return kCount;
    if (nFormat < 1 || nFormat > kCount)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_SUPPORT_COMPOSITION |
                         (IsDoubleBuffered(nFormat) ? PFD_DOUBLEBUFFER : 0);
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cRedBits = descriptor.cGreenBits = descriptor.cBlueBits = descriptor.cAlphaBits = 8;
    // cBlueShift stays 0 from the initialiser, so a pixel reads as 0xAARRGGBB.
    descriptor.cRedShift = 16;
    descriptor.cGreenShift = 8;
    descriptor.cAlphaShift = 24;
    descriptor.cDepthBits = 24;
    descriptor.cStencilBits = 8;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    // Copies no more than the caller's nBytes, so a shorter buffer gets just the leading fields.
    std::memcpy(pDescriptor, &descriptor, std::min<size_t>(nBytes, sizeof(descriptor)));
    return kCount;
}

int PixelFormats::Get(HDC hDC) const
{
    const HWND hWnd = WindowFromDC(hDC);
    // A window without the property yields a null handle, which becomes 0.
    if (hWnd)
        return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(hWnd, kFormatProperty)));
    const auto it = m_windowlessFormats.find(hDC);
    return it == m_windowlessFormats.end() ? 0 : it->second;
}

bool PixelFormats::Set(HDC hDC, int nFormat)
{
    if (nFormat < 1 || nFormat > kCount || !GetObjectType(hDC))
    {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return false;
    }
    const int nCurrent = Get(hDC);
    // Repeating the current format succeeds and changes nothing.
    if (nCurrent)
        return nCurrent == nFormat;
    const HWND hWnd = WindowFromDC(hDC);
    if (hWnd)
        return SetPropA(hWnd, kFormatProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(nFormat))) != FALSE;
    m_windowlessFormats[hDC] = nFormat;
    return true;
}
