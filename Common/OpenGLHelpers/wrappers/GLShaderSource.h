// Shader text work that needs no GL: the pragma scan of geometry sources and the decoder of the
// scrambled transport form (module/include/ShaderTransport.h). No platform header is included, so that these
// also build and run natively, under sanitizers and a fuzzer.
#pragma once

#include <stdint.h>

class GLShaderSource
{
public:
    // Primitive codes as pragma values name them; GLValueOfPrimitive gives what GL is told.
    enum PrimitiveCode
    {
        PRIMITIVE_POINTS = 1,
        PRIMITIVE_LINES = 2,
        PRIMITIVE_LINE_STRIP = 3,
        PRIMITIVE_LINES_ADJACENCY = 4,
        PRIMITIVE_TRIANGLES = 5,
        PRIMITIVE_TRIANGLE_STRIP = 6,
        PRIMITIVE_TRIANGLES_ADJACENCY = 7,
    };

    GLShaderSource() = delete;

    // Turns a packed image of nByteLength bytes back into the text of nTextLength bytes it carries.
    // The result is allocated with new[] and freed by the caller with delete[]; it holds the whole
    // d * d grid plus one byte, and every byte from nTextLength on is NUL, so it is also a C string.
    // *pnLength is the text length on success. Null results, with *pnLength:
    //   0: null pnLength or data, a byte length that is not 4 * d * d for some d >= 1, a text length
    //      that is negative or above d * d, or no memory;
    //   nTextLength: the image's checksum differs from nExpectedChecksum.
    static char* DecodeShaderSource(int nByteLength, const void* pData, int nTextLength, uint64_t nExpectedChecksum,
                                    int* pnLength);

    // Finds the value of the first line "#pragma <name> <value>" within the first nLength characters
    // of pSource; *ppValue points into pSource and *pnValueLength counts the value's characters (it
    // may be 0). No line structure or comment is looked at. False, with null and 0 stored, when there
    // is none or an argument is null or nLength negative.
    static bool FindPragmaValue(const char* pSource, int nLength, const char* pName, const char** ppValue,
                                int* pnValueLength);

    // The primitive code named by the value of pragma pName: the first of POINTS, LINES_ADJACENCY,
    // LINE_STRIP, LINES, TRIANGLES_ADJACENCY, TRIANGLE_STRIP, TRIANGLES that the value begins with;
    // PRIMITIVE_TRIANGLES when the pragma is absent or its value begins with none of them.
    static int ParsePragmaPrimitive(const char* pSource, int nLength, const char* pName);

    // The GL primitive (GL_POINTS ... GL_TRIANGLES_ADJACENCY_EXT) for a primitive code; GL_TRIANGLES
    // for any other code.
    static unsigned GLValueOfPrimitive(int nCode);
};
