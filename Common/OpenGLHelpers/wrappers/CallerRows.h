// CallerRows: the rows of an image in caller memory that an upload reads or a read-back writes, as the
// slots take them (row bytes 0: tight rows; negative: the pointer names the row GL handles last, and
// rows lie towards lower addresses), and the rule they must keep.
#pragma once

#include <cstddef>

class CallerRows
{
public:
    CallerRows(int nRowBytes, int nWidth, int nHeight, unsigned nBytesPerPixel);
    // A read-back clipped to a region narrower than the request: GL handles nWidth pixels a row, while
    // row bytes 0 still mean the caller's tight rows of the nAskedWidth pixels its memory was laid out
    // for, each of them starting with one of the region's rows.
    CallerRows(int nRowBytes, int nAskedWidth, int nWidth, int nHeight, unsigned nBytesPerPixel);

    // GL handles width whole pixels per row, so a stride that is shorter, or that is no whole number
    // of pixels, would run past the caller's row or skew the image; rows that could not lie in this
    // process's memory are refused before any pointer is moved by them.
    bool Fit() const;

    // Bytes from one row to the next, never negative.
    long long Stride() const { return m_nStride; }
    // The pixels from one row to the next, and the same as a row length to set for GL: 0 when the rows
    // are as wide as the transfer, which is GL's own default.
    int PixelsPerRow() const { return static_cast<int>(m_nStride / m_nBytesPerPixel); }
    int RowLength() const;
    // Where the row GL handles first lies, from the caller's pointer.
    const char* First(const void* pPixels) const;
    char* First(void* pPixels) const;

private:
    long long m_nStride;
    long long m_nTightStride;
    int m_nHeight;
    bool m_bBottomUp;
    unsigned m_nBytesPerPixel;
};
