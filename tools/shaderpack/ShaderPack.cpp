// shaderpack: packs a shader file into the scrambled transport form of module/include/ShaderTransport.h and
// writes it as a C/C++ include file a plug-in can embed (optionally also as the raw image bytes).
// Only the standard library and the public header are used, so it builds natively as well:
//   g++ -std=c++17 -I<repo root> tools/shaderpack/ShaderPack.cpp -o shaderpack
#include "ShaderTransport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Exit codes for the calling build. EXIT_USAGE is returned before any file is opened, while
// EXIT_FAILED covers reading, packing and writing errors, each with one line on stderr.
const int EXIT_DONE = 0;
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

struct Arguments
{
    std::string sShaderPath;
    std::string sIncludePath;
    std::string sName;
    std::string sRawPath;
};

// Filled by Pack and then only read. The image's size is the byte length written to the include
// file, so no separate count has to be kept in step with it.
struct PackedShader
{
    int nSide = 0;
    int nTextLength = 0;
    uint64_t nChecksum = 0;
    std::vector<unsigned char> image;
};

void PrintUsage()
{
    std::fputs("usage: shaderpack [--raw <image file>] <shader file> <include file> <name>\n"
               "  Packs the shader file into the scrambled transport form and writes an include file\n"
               "  declaring <name>Pixels, <name>Side, <name>ByteLength, <name>TextLength and\n"
               "  <name>Checksum; --raw also writes the image bytes alone. <name> is a C identifier.\n",
               stderr);
}

// The name is pasted unquoted into C declarations, so only ASCII letters, digits and underscores
// pass, and not with a digit first: "2d" is refused, "_2d" accepted. A keyword does no harm,
// because a suffix always follows it, as in "intSide".
bool IsIdentifier(const std::string& sName)
{
    if (sName.empty() || (sName[0] >= '0' && sName[0] <= '9'))
        return false;
    for (char c : sName)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Takes --raw at any position and treats every other argument as positional, so a mistyped option
// counts towards the three and is normally refused by that count. On false the arguments may be
// partly filled and must not be used.
bool ParseArguments(int argc, char** argv, Arguments& arguments)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string sArgument = argv[i];
        if (sArgument == "--raw")
        {
            if (i + 1 >= argc || !arguments.sRawPath.empty())
                return false;
            // Advancing i here consumes the path, which would otherwise be counted as a positional
            // argument on the next pass.
            arguments.sRawPath = argv[++i];
        }
        else
            positional.push_back(sArgument);
    }
    if (positional.size() != 3 || !IsIdentifier(positional[2]))
        return false;
    arguments.sShaderPath = positional[0];
    arguments.sIncludePath = positional[1];
    arguments.sName = positional[2];
    return true;
}

bool ReadFile(const std::string& sPath, std::vector<char>& contents)
{
    // Binary mode keeps line endings as they are in the file, so the text length and checksum
    // describe its exact bytes on every platform.
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
        return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool Pack(const std::vector<char>& text, PackedShader& packed)
{
    // Must come before the casts below: a size beyond the range of int would otherwise be narrowed
    // to a wrong length.
    if (text.size() > static_cast<size_t>(ShaderTransport::MAX_TEXT_LENGTH))
        return false;
    packed.nTextLength = static_cast<int>(text.size());
    packed.nSide = ShaderTransport::GridSide(packed.nTextLength);
    packed.image.resize(static_cast<size_t>(ShaderTransport::PackedByteLength(packed.nTextLength)));
    return ShaderTransport::EncodeShaderSource(text.data(), packed.nTextLength, packed.image.data(),
                                               static_cast<int>(packed.image.size()), &packed.nChecksum);
}

// Cuts at the last slash of either kind, so "shaders/a.frag" and "shaders\a.frag" both give
// "a.frag"; a path without one is returned whole.
std::string BaseName(const std::string& sPath)
{
    const size_t nSlash = sPath.find_last_of("/\\");
    return nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
}

std::string HexChecksum(uint64_t nChecksum)
{
    // Two 32-bit halves, because the runtime's printf may not know a 64-bit conversion.
    char buffer[32];
    // Zero padding keeps the low half in its place: 0x100000002 becomes 0x0000000100000002ULL. The
    // mask matters where long has 64 bits. The result is always 21 characters, which fits the
    // buffer with its terminator.
    std::snprintf(buffer, sizeof(buffer), "0x%08lX%08lXULL", static_cast<unsigned long>(nChecksum >> 32),
                  static_cast<unsigned long>(nChecksum & 0xFFFFFFFFu));
    return buffer;
}

// Builds the whole file in memory, so nothing is on disk until the text is complete. ByteLength
// and the array bound both come from the image's size and cannot disagree.
std::string IncludeText(const PackedShader& packed, const std::string& sName, const std::string& sSource)
{
    std::string sText = "// " + sName + ": " + sSource + " in the scrambled transport form of module/include/ShaderTransport.h,\n"
                        "// written by shaderpack. Hand the library the pixels with their byte length, text length\n"
                        "// and checksum.\n"
                        "#pragma once\n\n";
    sText += "static const int " + sName + "Side = " + std::to_string(packed.nSide) + ";\n";
    sText += "static const int " + sName + "ByteLength = " + std::to_string(packed.image.size()) + ";\n";
    sText += "static const int " + sName + "TextLength = " + std::to_string(packed.nTextLength) + ";\n";
    sText += "static const unsigned long long " + sName + "Checksum = " + HexChecksum(packed.nChecksum) + ";\n";
    sText += "static const unsigned char " + sName + "Pixels[" + std::to_string(packed.image.size()) + "] = {";
    static const char HEX[] = "0123456789ABCDEF";
    for (size_t i = 0; i < packed.image.size(); ++i)
    {
        // Starts a new row at bytes 0, 16, 32 and so on.
        sText += i % 16 == 0 ? "\n    0x" : " 0x";
        // High digit first, so 0xA7 gives "A7". The bytes being unsigned keeps both indexes within
        // 0 to 15.
        sText += HEX[packed.image[i] >> 4];
        sText += HEX[packed.image[i] & 0xF];
        sText += ',';
    }
    sText += "\n};\n";
    return sText;
}

bool WriteFile(const std::string& sPath, const void* pData, size_t nBytes)
{
    // Binary mode matters for the raw image too: on Windows, text mode would put a 0x0D before
    // each 0x0A byte and change the length. An existing file is replaced.
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(static_cast<const char*>(pData), static_cast<std::streamsize>(nBytes));
    // Closing flushes what is still buffered, so a full disk may show only here; the state is
    // therefore tested afterwards.
    out.close();
    return !out.fail();
}
} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!ParseArguments(argc, argv, arguments))
    {
        PrintUsage();
        return EXIT_USAGE;
    }
    std::vector<char> text;
    if (!ReadFile(arguments.sShaderPath, text))
    {
        std::fprintf(stderr, "shaderpack: cannot read %s\n", arguments.sShaderPath.c_str());
        return EXIT_FAILED;
    }
    PackedShader packed;
    if (!Pack(text, packed))
    {
        std::fprintf(stderr, "shaderpack: %s is too long to pack (%d bytes at most)\n", arguments.sShaderPath.c_str(),
                     ShaderTransport::MAX_TEXT_LENGTH);
        return EXIT_FAILED;
    }
    // Only the file's base name goes into the header comment, so the output does not depend on the
    // directory the shader was given from.
    const std::string sInclude = IncludeText(packed, arguments.sName, BaseName(arguments.sShaderPath));
    if (!WriteFile(arguments.sIncludePath, sInclude.data(), sInclude.size()))
    {
        std::fprintf(stderr, "shaderpack: cannot write %s\n", arguments.sIncludePath.c_str());
        return EXIT_FAILED;
    }
    if (!arguments.sRawPath.empty() && !WriteFile(arguments.sRawPath, packed.image.data(), packed.image.size()))
    {
        // A build that stops here must not find a fresh include file and take the packing as done.
        std::remove(arguments.sIncludePath.c_str());
        std::fprintf(stderr, "shaderpack: cannot write %s\n", arguments.sRawPath.c_str());
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}
