// The plug-ins' encoder of module/include/ShaderTransport.h against the library's decoder: grid sizes, the
// round trip, and that the packed form really is scrambled as the header says.
#include "Common/OpenGLHelpers/wrappers/GLShaderSource.h"
#include "ShaderTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Every byte value occurs, NUL and 0xFF included, in an order with no short period.
std::vector<char> SampleText(size_t nLength)
{
    std::vector<char> text(nLength);
    uint32_t nState = 12345u;
    for (char& c : text)
    {
        nState = nState * 1103515245u + 12345u;
        c = static_cast<char>(nState >> 23);
    }
    return text;
}

struct Packed
{
    std::vector<uint8_t> image;
    uint64_t nChecksum = 0;
};

Packed Pack(const std::vector<char>& text)
{
    Packed packed;
    const int nLength = static_cast<int>(text.size());
    packed.image.resize(static_cast<size_t>(ShaderTransport::PackedByteLength(nLength)));
    EXPECT_TRUE(ShaderTransport::EncodeShaderSource(text.data(), nLength, packed.image.data(),
                                                    static_cast<int>(packed.image.size()), &packed.nChecksum));
    return packed;
}

// (a * b) % m by doubling, for a, b < m < 2^62: an independent way to the checksum's value.
uint64_t MulMod(uint64_t a, uint64_t b, uint64_t m)
{
    uint64_t nResult = 0;
    for (; b > 0; b >>= 1, a = (a + a) % m)
        if (b & 1)
            nResult = (nResult + a) % m;
    return nResult;
}
} // namespace

TEST(ShaderTransport, GridSideIsTheSmallestSquareThatHoldsTheText)
{
    for (int nLength = 0; nLength <= 70000; ++nLength)
    {
        const int nSide = ShaderTransport::GridSide(nLength);
        ASSERT_GE(nSide, 1) << nLength;
        ASSERT_GE(nSide * nSide, nLength) << nLength;
        ASSERT_TRUE(nSide == 1 || (nSide - 1) * (nSide - 1) < nLength) << nLength;
        ASSERT_EQ(ShaderTransport::PackedByteLength(nLength), 4 * nSide * nSide) << nLength;
    }
    EXPECT_EQ(ShaderTransport::GridSide(ShaderTransport::MAX_TEXT_LENGTH), ShaderTransport::MAX_SIDE);
    EXPECT_GT(ShaderTransport::PackedByteLength(ShaderTransport::MAX_TEXT_LENGTH), 0);
    EXPECT_EQ(ShaderTransport::GridSide(ShaderTransport::MAX_TEXT_LENGTH + 1), 0);
    EXPECT_EQ(ShaderTransport::PackedByteLength(ShaderTransport::MAX_TEXT_LENGTH + 1), 0);
    EXPECT_EQ(ShaderTransport::GridSide(-1), 0);
    EXPECT_EQ(ShaderTransport::PackedByteLength(-1), 0);
}

TEST(ShaderTransport, RoundTripGivesBackTheSameBytes)
{
    struct Case
    {
        int nTextLength;
        int nSide;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {3, 2}, {4, 2}, {49, 7}, {50, 8}, {65536, 256}, {65537, 257}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nTextLength);
        const std::vector<char> text = SampleText(static_cast<size_t>(c.nTextLength));
        const Packed packed = Pack(text);
        ASSERT_EQ(packed.image.size(), 4u * c.nSide * c.nSide);

        int nLength = -1;
        std::unique_ptr<char[]> decoded(GLShaderSource::DecodeShaderSource(
            static_cast<int>(packed.image.size()), packed.image.data(), c.nTextLength, packed.nChecksum, &nLength));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(nLength, c.nTextLength);
        EXPECT_EQ(std::memcmp(decoded.get(), text.data(), text.size()), 0);
        // The rest of the grid and one byte beyond it are NUL, so the text also reads as a C string.
        for (int i = c.nTextLength; i <= c.nSide * c.nSide; ++i)
            ASSERT_EQ(decoded[i], '\0') << i;
    }
}

TEST(ShaderTransport, EncoderRefusesBadArgumentsAndWritesNothing)
{
    const std::vector<char> text = SampleText(10);
    const int nBytes = ShaderTransport::PackedByteLength(10);
    struct Case
    {
        const char* pName;
        const char* pText;
        int nTextLength;
        bool bPixels;
        int nByteLength;
        bool bChecksum;
    };
    const Case cases[] = {
        {"null text", nullptr, 10, true, nBytes, true},
        {"null pixels", text.data(), 10, false, nBytes, true},
        {"image one byte short", text.data(), 10, true, nBytes - 1, true},
        {"image one byte long", text.data(), 10, true, nBytes + 1, true},
        {"null checksum", text.data(), 10, true, nBytes, false},
        {"negative text length", text.data(), -1, true, nBytes, true},
        {"text too long", text.data(), ShaderTransport::MAX_TEXT_LENGTH + 1, true, nBytes, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pName);
        std::vector<uint8_t> image(static_cast<size_t>(nBytes) + 1, 0xCC);
        uint64_t nChecksum = 7;
        EXPECT_FALSE(ShaderTransport::EncodeShaderSource(c.pText, c.nTextLength, c.bPixels ? image.data() : nullptr,
                                                         c.nByteLength, c.bChecksum ? &nChecksum : nullptr));
        EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0xCC));
        EXPECT_EQ(nChecksum, 7u);
    }
}

TEST(ShaderTransport, KeyHidesTheText)
{
    // A text of NULs shows the key itself: it must neither be zero nor repeat one value.
    const Packed packed = Pack(std::vector<char>(256, '\0'));
    int nUnchanged = 0;
    std::vector<bool> seen(256, false);
    for (uint32_t i = 0; i < 256; ++i)
    {
        const uint8_t nCarried = packed.image[4 * i + i % 4];
        nUnchanged += nCarried == 0;
        seen[nCarried] = true;
    }
    EXPECT_LT(nUnchanged, 8);
    EXPECT_GT(std::count(seen.begin(), seen.end(), true), 128);
}

TEST(ShaderTransport, TextByteTravelsInTheTransposedPixel)
{
    // Changing the text byte at row r, column c of the grid changes exactly one image byte: the carrier
    // channel (i % 4) of pixel i = c * d + r.
    struct Case
    {
        int nTextLength;
        int nSide;
        int nRow;
        int nColumn;
    };
    const Case cases[] = {{9, 3, 0, 1}, {9, 3, 2, 0}, {9, 3, 1, 1}, {50, 8, 1, 6}, {50, 8, 6, 1}, {50, 8, 5, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nSide << "x" << c.nSide << " row " << c.nRow << " column " << c.nColumn);
        std::vector<char> text = SampleText(static_cast<size_t>(c.nTextLength));
        const Packed before = Pack(text);
        text[static_cast<size_t>(c.nRow * c.nSide + c.nColumn)] ^= 0x5A;
        const Packed after = Pack(text);
        ASSERT_EQ(before.image.size(), after.image.size());

        const size_t nPixel = static_cast<size_t>(c.nColumn * c.nSide + c.nRow);
        std::vector<size_t> changed;
        for (size_t i = 0; i < before.image.size(); ++i)
            if (before.image[i] != after.image[i])
                changed.push_back(i);
        EXPECT_EQ(changed, std::vector<size_t>{4 * nPixel + nPixel % 4});
        EXPECT_NE(before.nChecksum, after.nChecksum);
    }
}

TEST(ShaderTransport, ChecksumIsTheModularSumWithoutOverflow)
{
    // All bytes 0xFF drive the running value hardest; k of them sum to k * 255 * multiplier mod modulus.
    const size_t nBytes = 1u << 20;
    const std::vector<uint8_t> bytes(nBytes, 0xFF);
    const uint64_t nPerByte = 255u * ShaderTransport::CHECKSUM_MULTIPLIER % ShaderTransport::CHECKSUM_MODULUS;
    EXPECT_EQ(ShaderTransport::Checksum(bytes.data(), nBytes),
              MulMod(nBytes, nPerByte, ShaderTransport::CHECKSUM_MODULUS));
    EXPECT_EQ(ShaderTransport::Checksum(bytes.data(), 0), 0u);
}
