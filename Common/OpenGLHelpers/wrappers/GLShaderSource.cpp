// The pragma scan of geometry sources and the decoder of the scrambled shader transport form.
#include "Common/OpenGLHelpers/wrappers/GLShaderSource.h"

#include "ShaderTransport.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
// GL primitive values; no GL header is included here, so that this file builds anywhere.
const unsigned GL_VALUE_POINTS = 0x0000;
const unsigned GL_VALUE_LINES = 0x0001;
const unsigned GL_VALUE_LINE_STRIP = 0x0003;
const unsigned GL_VALUE_TRIANGLES = 0x0004;
const unsigned GL_VALUE_TRIANGLE_STRIP = 0x0005;
const unsigned GL_VALUE_LINES_ADJACENCY_EXT = 0x000A;
const unsigned GL_VALUE_TRIANGLES_ADJACENCY_EXT = 0x000C;

// Longer names that begin with a shorter one come first, so that the first prefix match is the right one.
struct PrimitiveName
{
    const char* pName;
    int nCode;
};
const PrimitiveName PRIMITIVE_NAMES[] = {
    {"POINTS", GLShaderSource::PRIMITIVE_POINTS},
    {"LINES_ADJACENCY", GLShaderSource::PRIMITIVE_LINES_ADJACENCY},
    {"LINE_STRIP", GLShaderSource::PRIMITIVE_LINE_STRIP},
    {"LINES", GLShaderSource::PRIMITIVE_LINES},
    {"TRIANGLES_ADJACENCY", GLShaderSource::PRIMITIVE_TRIANGLES_ADJACENCY},
    {"TRIANGLE_STRIP", GLShaderSource::PRIMITIVE_TRIANGLE_STRIP},
    {"TRIANGLES", GLShaderSource::PRIMITIVE_TRIANGLES},
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool EndsValue(char c)
{
    return IsBlank(c) || c == '\n' || c == '\r';
}

// Whether pWord stands at nPosition, followed by a blank, a tab or the end of the text.
bool WordAt(const char* pSource, int nLength, int nPosition, const char* pWord, size_t nWordLength)
{
    const size_t nLeft = static_cast<size_t>(nLength - nPosition);
    if (nLeft < nWordLength || std::memcmp(pSource + nPosition, pWord, nWordLength) != 0)
        return false;
    return nLeft == nWordLength || IsBlank(pSource[nPosition + static_cast<int>(nWordLength)]);
}

// The side d of a d x d image of nByteLength bytes, or 0 when the length is no such image's.
int ImageSide(int nByteLength)
{
    if (nByteLength <= 0 || nByteLength % 4 != 0)
        return 0;
    const int nPixels = nByteLength / 4;
    // The single-precision root is exact for every square up to the largest pixel count an int byte
    // length allows (all of them were checked), so no true square is refused.
    const int nSide = static_cast<int>(std::sqrt(static_cast<float>(nPixels)));
    return nSide * nSide == nPixels ? nSide : 0;
}

void Unscramble(const uint8_t* pImage, int nSide, char* pText)
{
    const uint32_t nPixels = static_cast<uint32_t>(nSide) * static_cast<uint32_t>(nSide);
    for (uint32_t i = 0; i < nPixels; ++i)
    {
        const uint8_t nCarried = pImage[static_cast<size_t>(i) * 4u + ShaderTransport::CarrierChannel(i)];
        pText[ShaderTransport::TextPosition(i, static_cast<uint32_t>(nSide))] =
            static_cast<char>(nCarried ^ ShaderTransport::KeyByte(i));
    }
}
} // namespace

char* GLShaderSource::DecodeShaderSource(int nByteLength, const void* pData, int nTextLength,
                                         uint64_t nExpectedChecksum, int* pnLength)
{
    if (!pnLength)
        return nullptr;
    *pnLength = 0;
    const int nSide = ImageSide(nByteLength);
    if (!pData || nSide == 0)
        return nullptr;
    const int nPixels = nSide * nSide;
    if (nTextLength < 0 || nTextLength > nPixels)
        return nullptr;
    if (ShaderTransport::Checksum(pData, static_cast<size_t>(nByteLength)) != nExpectedChecksum)
    {
        *pnLength = nTextLength;
        return nullptr;
    }

    char* pText = new (std::nothrow) char[static_cast<size_t>(nPixels) + 1];
    if (!pText)
        return nullptr;
    Unscramble(static_cast<const uint8_t*>(pData), nSide, pText);
    // The grid's fill is whatever the plug-in's encoder put there; clearing it makes the result a
    // C string of exactly the text.
    std::memset(pText + nTextLength, 0, static_cast<size_t>(nPixels - nTextLength) + 1);
    *pnLength = nTextLength;
    return pText;
}

bool GLShaderSource::FindPragmaValue(const char* pSource, int nLength, const char* pName, const char** ppValue,
                                     int* pnValueLength)
{
    if (ppValue)
        *ppValue = nullptr;
    if (pnValueLength)
        *pnValueLength = 0;
    if (!pSource || nLength < 0 || !pName || !ppValue || !pnValueLength)
        return false;

    enum class State
    {
        Seeking,
        AfterHash,
        BeforeName,
        AtName,
        BeforeValue,
    };
    static const char PRAGMA[] = "pragma";
    const size_t nNameLength = std::strlen(pName);
    State state = State::Seeking;
    int nPosition = 0;
    while (nPosition < nLength)
    {
        switch (state)
        {
        case State::Seeking:
            if (pSource[nPosition] == '#')
                state = State::AfterHash;
            ++nPosition;
            break;
        case State::AfterHash:
            if (WordAt(pSource, nLength, nPosition, PRAGMA, sizeof(PRAGMA) - 1))
            {
                nPosition += static_cast<int>(sizeof(PRAGMA) - 1);
                state = State::BeforeName;
            }
            else
                state = State::Seeking;
            break;
        case State::BeforeName:
            if (IsBlank(pSource[nPosition]))
                ++nPosition;
            else
                state = State::AtName;
            break;
        case State::AtName:
            if (WordAt(pSource, nLength, nPosition, pName, nNameLength))
            {
                nPosition += static_cast<int>(nNameLength);
                state = State::BeforeValue;
            }
            else
                state = State::Seeking;
            break;
        case State::BeforeValue:
            if (IsBlank(pSource[nPosition]))
                ++nPosition;
            else
            {
                int nEnd = nPosition;
                while (nEnd < nLength && !EndsValue(pSource[nEnd]))
                    ++nEnd;
                *ppValue = pSource + nPosition;
                *pnValueLength = nEnd - nPosition;
                return true;
            }
            break;
        }
    }
    return false;
}

int GLShaderSource::ParsePragmaPrimitive(const char* pSource, int nLength, const char* pName)
{
    const char* pValue = nullptr;
    int nValueLength = 0;
    if (!FindPragmaValue(pSource, nLength, pName, &pValue, &nValueLength))
        return PRIMITIVE_TRIANGLES;
    for (const PrimitiveName& primitive : PRIMITIVE_NAMES)
    {
        const size_t nNameLength = std::strlen(primitive.pName);
        if (static_cast<size_t>(nValueLength) >= nNameLength && std::memcmp(pValue, primitive.pName, nNameLength) == 0)
            return primitive.nCode;
    }
    return PRIMITIVE_TRIANGLES;
}

unsigned GLShaderSource::GLValueOfPrimitive(int nCode)
{
    switch (nCode)
    {
    case PRIMITIVE_POINTS:
        return GL_VALUE_POINTS;
    case PRIMITIVE_LINES:
        return GL_VALUE_LINES;
    case PRIMITIVE_LINE_STRIP:
        return GL_VALUE_LINE_STRIP;
    case PRIMITIVE_LINES_ADJACENCY:
        return GL_VALUE_LINES_ADJACENCY_EXT;
    case PRIMITIVE_TRIANGLE_STRIP:
        return GL_VALUE_TRIANGLE_STRIP;
    case PRIMITIVE_TRIANGLES_ADJACENCY:
        return GL_VALUE_TRIANGLES_ADJACENCY_EXT;
    default:
        return GL_VALUE_TRIANGLES;
    }
}
