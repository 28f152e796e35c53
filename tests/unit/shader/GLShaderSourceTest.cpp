// GLShaderSource: the decoder on corrupt input, the pragma scan and the primitive codes. Inputs sit
// right before a no-access page, so a read past their end fails the test with an access violation.
#include "Common/OpenGLHelpers/wrappers/GLShaderSource.h"
#include "ShaderTransport.h"
#include "tests/unit/shader/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

TEST(GuardedBuffer, ByteAfterTheEndIsNotReadable)
{
    const char text[] = "abc";
    GuardedBuffer buffer(text, 3);
    ASSERT_NE(buffer.Data(), nullptr);
    EXPECT_EQ(std::memcmp(buffer.Data(), text, 3), 0);
    EXPECT_TRUE(IsBadReadPtr(buffer.Data() + 3, 1));
}

TEST(DecodeShaderSource, CorruptInputGivesNull)
{
    const char text[] = "void main(){}";
    const int nTextLength = static_cast<int>(sizeof(text) - 1);
    std::vector<uint8_t> image(static_cast<size_t>(ShaderTransport::PackedByteLength(nTextLength)));
    uint64_t nChecksum = 0;
    ASSERT_TRUE(ShaderTransport::EncodeShaderSource(text, nTextLength, image.data(), static_cast<int>(image.size()),
                                                    &nChecksum));
    // 13 characters need 16 pixels, the next full square (4 by 4), and a pixel takes 4 bytes,
    // which makes 64. The cases below count on this size.
    ASSERT_EQ(image.size(), 64u);

    // Each case hands the decoder nByteLength bytes (the image, then NULs) with their true checksum,
    // unless it changes a byte or the checksum after that.
    struct Case
    {
        const char* pName;
        int nByteLength;
        int nTextLength;
        bool bNullData;
        int nFlippedByte;
        uint64_t nChecksumDelta;
        // Length the decoder reports along with its null result: 0 when the arguments are refused,
        // the text length when only the checksum does not match.
        int nExpectedLength;
    };
    // 60 bytes are 15 pixels, 65 bytes leave one over, and 17 characters exceed the 16 pixels of a
    // 64-byte image. The changed fill byte shows that the checksum covers the padding as well as
    // the text.
    const Case cases[] = {
        {"15 pixels are no square", 60, nTextLength, false, -1, 0, 0},
        {"byte length not a multiple of 4", 65, nTextLength, false, -1, 0, 0},
        {"byte length 0", 0, 0, false, -1, 0, 0},
        {"negative byte length", -64, nTextLength, false, -1, 0, 0},
        {"null data", 64, nTextLength, true, -1, 0, 0},
        {"text longer than the grid", 64, 17, false, -1, 0, 0},
        {"negative text length", 64, -1, false, -1, 0, 0},
        {"wrong checksum", 64, nTextLength, false, -1, 1, nTextLength},
        {"changed fill byte", 64, nTextLength, false, 1, 0, nTextLength},
        {"changed text byte", 64, nTextLength, false, 21, 0, nTextLength},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pName);
        const size_t nBytes = c.nByteLength > 0 ? static_cast<size_t>(c.nByteLength) : 0;
        std::vector<uint8_t> bytes(nBytes, 0);
        std::copy_n(image.begin(), std::min(nBytes, image.size()), bytes.begin());
        // Taken before the byte is flipped, so the flip makes a mismatch. The cases with bad
        // lengths carry a matching checksum and so cannot be refused on its account.
        const uint64_t nExpected = ShaderTransport::Checksum(bytes.data(), nBytes) + c.nChecksumDelta;
        if (c.nFlippedByte >= 0)
            bytes[static_cast<size_t>(c.nFlippedByte)] ^= 0x01;
        // For 60 bytes the data starts 60 before the guard page. For 0 bytes Data() is the guard
        // page's own address, not null, so the decoder gets a pointer from which it cannot read
        // even one byte.
        GuardedBuffer data(bytes.data(), nBytes);
        ASSERT_NE(data.Data(), nullptr);

        int nLength = 777;
        std::unique_ptr<char[]> decoded(GLShaderSource::DecodeShaderSource(
            c.nByteLength, c.bNullData ? nullptr : data.Data(), c.nTextLength, nExpected, &nLength));
        EXPECT_EQ(decoded, nullptr);
        EXPECT_EQ(nLength, c.nExpectedLength);
    }

    EXPECT_EQ(GLShaderSource::DecodeShaderSource(64, image.data(), nTextLength, nChecksum, nullptr), nullptr);
    int nLength = 0;
    // The same image decodes when nothing is changed, so the nulls above come from the altered
    // input. EXPECT_STREQ also needs a NUL after the 13 characters, which the decoder has to
    // supply.
    std::unique_ptr<char[]> decoded(
        GLShaderSource::DecodeShaderSource(64, image.data(), nTextLength, nChecksum, &nLength));
    ASSERT_TRUE(decoded);
    EXPECT_STREQ(decoded.get(), text);
}

namespace
{
const char* const INPUT_PRAGMA = "CV_INPUT_PRIMITIVE_TYPE";
const char* const OUTPUT_PRAGMA = "CV_OUTPUT_PRIMITIVE_TYPE";
const char* const VERTICES_PRAGMA = "CV_MAX_OUTPUT_VERTICES";
} // namespace

TEST(PragmaScan, FindsTheFirstWellFormedPragma)
{
    struct Case
    {
        const char* pSource;
        const char* pName;
        const char* pValue; // null: not found
        int nPrimitive;
    };
    const Case cases[] = {
        // The only pragma names the output; the input falls back to TRIANGLES.
        {"#pragma CV_OUTPUT_PRIMITIVE_TYPE LINE_STRIP\nvoid main(){}", OUTPUT_PRAGMA, "LINE_STRIP", 3},
        {"#pragma CV_OUTPUT_PRIMITIVE_TYPE LINE_STRIP\nvoid main(){}", INPUT_PRAGMA, nullptr, 5},
        // The scan reads LINES; whether an output may be LINES is the caller's rule.
        {"#pragma CV_OUTPUT_PRIMITIVE_TYPE LINES\n", OUTPUT_PRAGMA, "LINES", 2},
        {"#pragma CV_MAX_OUTPUT_VERTICES 12\nvoid main(){}", VERTICES_PRAGMA, "12", 5},
        {"# pragma CV_MAX_OUTPUT_VERTICES 12\n", VERTICES_PRAGMA, nullptr, 5},
        {"#pragmaCV_MAX_OUTPUT_VERTICES 12\n", VERTICES_PRAGMA, nullptr, 5},
        {"#pragmas CV_MAX_OUTPUT_VERTICES 12\n", VERTICES_PRAGMA, nullptr, 5},
        {"#pragma CV_INPUT_PRIMITIVE_TYPEX POINTS\n", INPUT_PRAGMA, nullptr, 5},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE\nPOINTS\n", INPUT_PRAGMA, nullptr, 5},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE POINTS", INPUT_PRAGMA, "POINTS", 1},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE POINTS\r\n", INPUT_PRAGMA, "POINTS", 1},
        {"#pragma\tCV_INPUT_PRIMITIVE_TYPE\t \tLINES_ADJACENCY\tx", INPUT_PRAGMA, "LINES_ADJACENCY", 4},
        // Cut off by the end of the text.
        {"#pragma CV_INPUT_PRIMITIVE_TYPE", INPUT_PRAGMA, nullptr, 5},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE \t ", INPUT_PRAGMA, nullptr, 5},
        {"#pragma CV_INPUT_PRIM", INPUT_PRAGMA, nullptr, 5},
        {"#pragma ", INPUT_PRAGMA, nullptr, 5},
        {"#prag", INPUT_PRAGMA, nullptr, 5},
        {"#", INPUT_PRAGMA, nullptr, 5},
        {"", INPUT_PRAGMA, nullptr, 5},
        // Comments and line starts are not looked at; the first match wins.
        {"// #pragma CV_INPUT_PRIMITIVE_TYPE POINTS\n#pragma CV_INPUT_PRIMITIVE_TYPE LINES\n", INPUT_PRAGMA, "POINTS", 1},
        {"#pragma once\n#pragma CV_INPUT_PRIMITIVE_TYPEX LINES\n#pragma CV_INPUT_PRIMITIVE_TYPE TRIANGLE_STRIP", INPUT_PRAGMA,
         "TRIANGLE_STRIP", 6},
        {"x = y ##pragma CV_INPUT_PRIMITIVE_TYPE TRIANGLES_ADJACENCY", INPUT_PRAGMA, "TRIANGLES_ADJACENCY", 7},
        // A blank after the name and then a line break leaves an empty value.
        {"#pragma CV_MAX_OUTPUT_VERTICES \n7", VERTICES_PRAGMA, "", 5},
        // A value only has to begin with a primitive name.
        {"#pragma CV_INPUT_PRIMITIVE_TYPE POINTSPRITE", INPUT_PRAGMA, "POINTSPRITE", 1},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE LINES_ADJACENCY_EXT", INPUT_PRAGMA, "LINES_ADJACENCY_EXT", 4},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE LINE_STRIPS", INPUT_PRAGMA, "LINE_STRIPS", 3},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE TRIANGLE_STRIPS", INPUT_PRAGMA, "TRIANGLE_STRIPS", 6},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE TRIANGLESX", INPUT_PRAGMA, "TRIANGLESX", 5},
        {"#pragma CV_OUTPUT_PRIMITIVE_TYPE POINT", OUTPUT_PRAGMA, "POINT", 5},
        {"#pragma CV_OUTPUT_PRIMITIVE_TYPE LINE", OUTPUT_PRAGMA, "LINE", 5},
        {"#pragma CV_OUTPUT_PRIMITIVE_TYPE points", OUTPUT_PRAGMA, "points", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pName << " in \"" << c.pSource << "\"");
        const int nLength = static_cast<int>(std::strlen(c.pSource));
        // The length leaves the NUL out, so a scan that looks for a terminator instead of counting
        // faults. For the empty source the very first byte is already out of reach.
        GuardedBuffer source(c.pSource, static_cast<size_t>(nLength));
        ASSERT_NE(source.Data(), nullptr);

        // Stale values, so that a failed search is seen to reset both outputs to null and 0.
        const char* pValue = "stale";
        int nValueLength = -1;
        const bool bFound = GLShaderSource::FindPragmaValue(source.Text(), nLength, c.pName, &pValue, &nValueLength);
        if (c.pValue)
        {
            ASSERT_TRUE(bFound);
            // The value is a piece of the source, not a copy, and has no NUL of its own; its
            // bounds are checked before a string is built from it.
            ASSERT_GE(pValue, source.Text());
            ASSERT_LE(pValue + nValueLength, source.Text() + nLength);
            EXPECT_EQ(std::string(pValue, static_cast<size_t>(nValueLength)), c.pValue);
        }
        else
        {
            EXPECT_FALSE(bFound);
            EXPECT_EQ(pValue, nullptr);
            EXPECT_EQ(nValueLength, 0);
        }
        EXPECT_EQ(GLShaderSource::ParsePragmaPrimitive(source.Text(), nLength, c.pName), c.nPrimitive);
    }
}

TEST(PragmaScan, LengthBoundsTheScanAndBadArgumentsFindNothing)
{
    const char source[] = "#pragma CV_INPUT_PRIMITIVE_TYPE LINES_ADJACENCY\n";
    // 48 characters: 32 before the value, 15 for LINES_ADJACENCY and the line break. A length of
    // 48 - 11 = 37 leaves LINES, code 2; 48 - 13 = 35 leaves LIN, which matches no primitive and
    // gives the fallback 5.
    const int nWhole = static_cast<int>(sizeof(source) - 1);
    const char* pValue = nullptr;
    int nValueLength = 0;

    // Cut inside the value: only what lies within the length counts.
    EXPECT_TRUE(GLShaderSource::FindPragmaValue(source, nWhole - 11, INPUT_PRAGMA, &pValue, &nValueLength));
    EXPECT_EQ(std::string(pValue, static_cast<size_t>(nValueLength)), "LINES");
    EXPECT_EQ(GLShaderSource::ParsePragmaPrimitive(source, nWhole - 11, INPUT_PRAGMA), 2);
    EXPECT_EQ(GLShaderSource::ParsePragmaPrimitive(source, nWhole - 13, INPUT_PRAGMA), 5);

    EXPECT_FALSE(GLShaderSource::FindPragmaValue(nullptr, nWhole, INPUT_PRAGMA, &pValue, &nValueLength));
    EXPECT_FALSE(GLShaderSource::FindPragmaValue(source, -1, INPUT_PRAGMA, &pValue, &nValueLength));
    EXPECT_FALSE(GLShaderSource::FindPragmaValue(source, nWhole, nullptr, &pValue, &nValueLength));
    EXPECT_FALSE(GLShaderSource::FindPragmaValue(source, nWhole, "", &pValue, &nValueLength));
    EXPECT_FALSE(GLShaderSource::FindPragmaValue(source, nWhole, INPUT_PRAGMA, nullptr, &nValueLength));
    EXPECT_FALSE(GLShaderSource::FindPragmaValue(source, nWhole, INPUT_PRAGMA, &pValue, nullptr));
    EXPECT_EQ(GLShaderSource::ParsePragmaPrimitive(nullptr, nWhole, INPUT_PRAGMA), 5);
}

TEST(PragmaScan, PrimitiveCodesMapToGLValues)
{
    // Codes 1 to 7 map to the GL values of the primitives they stand for: 4, LINES_ADJACENCY,
    // gives 0xA. The codes 0, 8 and -1 lie outside that range and give 0x4, GL_TRIANGLES, in line
    // with the parser's fallback.
    const struct
    {
        int nCode;
        unsigned nGLValue;
    } cases[] = {{1, 0x0}, {2, 0x1}, {3, 0x3}, {4, 0xA}, {5, 0x4}, {6, 0x5}, {7, 0xC}, {0, 0x4}, {8, 0x4}, {-1, 0x4}};
    for (const auto& c : cases)
        EXPECT_EQ(GLShaderSource::GLValueOfPrimitive(c.nCode), c.nGLValue) << c.nCode;
}
