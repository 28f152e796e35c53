// libFuzzer entry for GLShaderSource: the pragma scan over arbitrary text, the decoder over arbitrary
// images (with their true checksum, so that decoding is reached), and encoder-decoder round trips.
// Built natively by scripts/fuzz; any broken expectation aborts, so that the fuzzer keeps the input.
#include "Common/OpenGLHelpers/wrappers/GLShaderSource.h"
#include "ShaderTransport.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void Expect(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

bool EndsValue(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void ScanPragmas(const char* pSource, int nLength)
{
    static const char* const NAMES[] = {"CV_INPUT_PRIMITIVE_TYPE", "CV_OUTPUT_PRIMITIVE_TYPE", "CV_MAX_OUTPUT_VERTICES",
                                        "A", ""};
    for (const char* pName : NAMES)
    {
        const char* pValue = nullptr;
        int nValueLength = -1;
        if (GLShaderSource::FindPragmaValue(pSource, nLength, pName, &pValue, &nValueLength))
        {
            Expect(pValue >= pSource && nValueLength >= 0 && pValue + nValueLength <= pSource + nLength);
            for (int i = 0; i < nValueLength; ++i)
                Expect(!EndsValue(pValue[i]));
        }
        else
            Expect(!pValue && nValueLength == 0);
        const int nCode = GLShaderSource::ParsePragmaPrimitive(pSource, nLength, pName);
        Expect(nCode >= GLShaderSource::PRIMITIVE_POINTS && nCode <= GLShaderSource::PRIMITIVE_TRIANGLES_ADJACENCY);
    }
}

// The first four bytes give the text length, the rest is the image, in a buffer of exactly its size.
void DecodeImage(const uint8_t* pData, size_t nSize)
{
    if (nSize < 4)
        return;
    int nTextLength = 0;
    std::memcpy(&nTextLength, pData, 4);
    const int nByteLength = static_cast<int>(nSize - 4);
    std::unique_ptr<uint8_t[]> image(new uint8_t[nSize - 4]);
    std::memcpy(image.get(), pData + 4, nSize - 4);
    const uint64_t nChecksum = ShaderTransport::Checksum(image.get(), nSize - 4);

    const int nPixels = nByteLength / 4;
    // The raw length mostly lies outside the grid; its remainder mostly inside.
    for (int nTry : {nTextLength, static_cast<int>(static_cast<unsigned>(nTextLength) % (nPixels + 1u))})
    {
        int nLength = -1;
        std::unique_ptr<char[]> text(
            GLShaderSource::DecodeShaderSource(nByteLength, image.get(), nTry, nChecksum, &nLength));
        if (text)
        {
            Expect(nLength == nTry && nByteLength % 4 == 0 && nTry >= 0 && nTry <= nPixels);
            for (int i = nTry; i <= nPixels; ++i)
                Expect(text[i] == '\0');
        }
        else
            Expect(nLength == 0);
    }
}

void RoundTrip(const char* pText, int nLength)
{
    std::vector<uint8_t> image(static_cast<size_t>(ShaderTransport::PackedByteLength(nLength)));
    uint64_t nChecksum = 0;
    Expect(ShaderTransport::EncodeShaderSource(pText, nLength, image.data(), static_cast<int>(image.size()),
                                               &nChecksum));
    int nDecodedLength = -1;
    std::unique_ptr<char[]> decoded(GLShaderSource::DecodeShaderSource(static_cast<int>(image.size()), image.data(),
                                                                       nLength, nChecksum, &nDecodedLength));
    Expect(decoded && nDecodedLength == nLength);
    Expect(nLength == 0 || std::memcmp(decoded.get(), pText, static_cast<size_t>(nLength)) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const size_t nLimit = 1u << 20;
    if (nSize > nLimit)
        return 0;
    const char* pText = reinterpret_cast<const char*>(pData);
    ScanPragmas(pText, static_cast<int>(nSize));
    DecodeImage(pData, nSize);
    RoundTrip(pText, static_cast<int>(nSize));
    return 0;
}
