// Packed shader sources turned back into text with the transport form's own definitions.
#include "ShaderText.h"

#include "ShaderTransport.h"

#include <windows.h>

namespace
{
// The side d of the grid whose image is nBytes == 4 * d * d long; 0 when there is none.
int GridSideOfImage(int nBytes)
{
    if (nBytes <= 0 || nBytes % 4 != 0)
        return 0;
    const int nPixels = nBytes / 4;
    int nSide = 1;
    while (nSide < ShaderTransport::MAX_SIDE && nSide * nSide < nPixels)
        ++nSide;
    return nSide * nSide == nPixels ? nSide : 0;
}
} // namespace

ShaderText::ShaderText(const ProgramSource& source)
    : m_status(READY), m_pszText(static_cast<const char*>(source.pData)), m_pszDecoded(nullptr)
{
    if (!source.pData)
        m_status = NO_SOURCE;
    else if (source.nBytes != 0)
        Unpack(source);
}

ShaderText::~ShaderText()
{
    if (m_pszDecoded)
        HeapFree(GetProcessHeap(), 0, m_pszDecoded);
}

void ShaderText::Unpack(const ProgramSource& source)
{
    const int nSide = GridSideOfImage(source.nBytes);
    if (nSide == 0 || source.nTextLength < 0 || source.nTextLength > nSide * nSide)
        m_status = NOT_AN_IMAGE;
    else if (ShaderTransport::Checksum(source.pData, static_cast<size_t>(source.nBytes)) != source.nChecksum)
        m_status = CHECKSUM_MISMATCH;
    else
        Decode(source, nSide);
}

// The heap of the process rather than new[]: the kit needs no C++ library, so that it also builds
// into a DLL without a C runtime.
void ShaderText::Decode(const ProgramSource& source, int nSide)
{
    m_pszText = m_pszDecoded =
        static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(source.nTextLength) + 1));
    if (!m_pszDecoded)
    {
        m_status = NO_MEMORY;
        return;
    }
    const unsigned char* pImage = static_cast<const unsigned char*>(source.pData);
    for (int nPosition = 0; nPosition < source.nTextLength; ++nPosition)
    {
        // The transposition is its own inverse: position p travels in pixel TextPosition(p, d).
        const uint32_t nPixel = ShaderTransport::TextPosition(static_cast<uint32_t>(nPosition), static_cast<uint32_t>(nSide));
        m_pszDecoded[nPosition] = static_cast<char>(pImage[nPixel * 4u + ShaderTransport::CarrierChannel(nPixel)] ^
                                                    ShaderTransport::KeyByte(nPixel));
    }
    m_pszDecoded[source.nTextLength] = '\0';
}
