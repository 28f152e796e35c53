// The caller's rows of an upload or a read-back.
#include "Common/OpenGLHelpers/wrappers/CallerRows.h"

namespace
{
// A caller's image lies in a 32-bit process's memory.
constexpr long long kMaxImageBytes = 0x7FFFFFFFll;
} // namespace

CallerRows::CallerRows(int nRowBytes, int nWidth, int nHeight, unsigned nBytesPerPixel)
    : CallerRows(nRowBytes, nWidth, nWidth, nHeight, nBytesPerPixel)
{
}

// Widening to long long comes before the negation, so even INT_MIN has a positive counterpart.
CallerRows::CallerRows(int nRowBytes, int nAskedWidth, int nWidth, int nHeight, unsigned nBytesPerPixel)
    : m_nStride(nRowBytes < 0 ? -static_cast<long long>(nRowBytes) : nRowBytes),
      m_nTightStride(static_cast<long long>(nWidth) * nBytesPerPixel), m_nHeight(nHeight),
      m_bBottomUp(nRowBytes < 0), m_nBytesPerPixel(nBytesPerPixel)
{
    // With 100 pixels asked, 60 handled and 4 bytes each, the stride is 400 against a tight 240,
    // so RowLength gives 100.
    if (m_nStride == 0)
        m_nStride = static_cast<long long>(nAskedWidth) * nBytesPerPixel;
}

bool CallerRows::Fit() const
{
    // The zero test comes first because the remainder would otherwise divide by zero.
    return m_nBytesPerPixel != 0 && m_nStride % m_nBytesPerPixel == 0 && m_nStride >= m_nTightStride &&
           m_nStride * m_nHeight <= kMaxImageBytes;
}

int CallerRows::RowLength() const
{
    return m_nStride == m_nTightStride ? 0 : static_cast<int>(m_nStride / m_nBytesPerPixel);
}

const char* CallerRows::First(const void* pPixels) const
{
    const char* pStart = static_cast<const char*>(pPixels);
    // Three bottom-up rows of stride 400 start 800 bytes below the pointer; without the height
    // test, a height of 0 would move it upwards.
    return m_bBottomUp && m_nHeight > 1 ? pStart - static_cast<std::ptrdiff_t>(m_nStride) * (m_nHeight - 1) : pStart;
}

char* CallerRows::First(void* pPixels) const
{
    return const_cast<char*>(First(static_cast<const void*>(pPixels)));
}
