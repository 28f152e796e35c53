// shaderpack.exe end to end: it packs a shader file into an include file and raw image, and the
// library's decoder gives back the file's bytes. SampleGeometryPacked.h is the tool's output for
// SampleGeometry.glsl, compiled in here; regenerate it only when the transport scheme is changed on
// purpose, which also makes every packed shader of shipped plug-ins unreadable.
#include "Common/OpenGLHelpers/wrappers/GLShaderSource.h"
#include "SampleGeometryPacked.h"
#include "support/ChildProcess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char TOOL_PATH[] = SHADERPACK_PATH;
const std::string DATA_DIR = SHADER_DATA_DIR;

std::vector<char> ReadFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    EXPECT_TRUE(in) << sPath;
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool with the arguments and returns its exit code, or -1 when it could not be started.
int RunTool(const std::vector<std::string>& arguments)
{
    return RunChildProcess(TOOL_PATH, arguments);
}

// Output files of one test, removed when it ends.
class OutputFiles
{
public:
    explicit OutputFiles(std::initializer_list<std::string> paths) : m_paths(paths)
    {
        RemoveAll();
    }
    ~OutputFiles() { RemoveAll(); }

private:
    void RemoveAll()
    {
        for (const std::string& sPath : m_paths)
            std::remove(sPath.c_str());
    }
    std::vector<std::string> m_paths;
};
} // namespace

TEST(ShaderPackTool, PackedShaderFileDecodesToItsBytes)
{
    const std::string sShader = DATA_DIR + "SampleGeometry.glsl";
    const std::string sInclude = "shaderpack_test_SampleGeometry.h";
    const std::string sRaw = "shaderpack_test_SampleGeometry.bin";
    OutputFiles outputs{sInclude, sRaw};

    ASSERT_EQ(RunTool({"--raw", sRaw, sShader, sInclude, "SampleGeometry"}), 0);

    EXPECT_EQ(ReadFile(sInclude), ReadFile(DATA_DIR + "SampleGeometryPacked.h"))
        << "the include file differs from the one compiled into this test";
    const std::vector<char> raw = ReadFile(sRaw);
    ASSERT_EQ(raw.size(), static_cast<size_t>(SampleGeometryByteLength));
    EXPECT_EQ(std::memcmp(raw.data(), SampleGeometryPixels, raw.size()), 0);
    EXPECT_EQ(SampleGeometryByteLength, 4 * SampleGeometrySide * SampleGeometrySide);

    const std::vector<char> text = ReadFile(sShader);
    ASSERT_EQ(static_cast<size_t>(SampleGeometryTextLength), text.size());
    int nLength = 0;
    std::unique_ptr<char[]> decoded(GLShaderSource::DecodeShaderSource(
        static_cast<int>(raw.size()), raw.data(), SampleGeometryTextLength, SampleGeometryChecksum, &nLength));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(nLength, SampleGeometryTextLength);
    EXPECT_EQ(std::string(decoded.get(), static_cast<size_t>(nLength)), std::string(text.begin(), text.end()));
}

TEST(ShaderPackTool, BadUseFailsWithoutOutput)
{
    const std::string sShader = DATA_DIR + "SampleGeometry.glsl";
    const std::string sInclude = "shaderpack_test_bad.h";
    struct Case
    {
        const char* pName;
        std::vector<std::string> arguments;
        int nExitCode;
    };
    const Case cases[] = {
        {"no arguments", {}, 2},
        {"name missing", {sShader, sInclude}, 2},
        {"one argument too many", {sShader, sInclude, "Name", "extra"}, 2},
        {"name is no identifier", {sShader, sInclude, "9lives"}, 2},
        {"--raw without its file", {sShader, sInclude, "Name", "--raw"}, 2},
        {"shader file missing", {DATA_DIR + "NoSuchShader.glsl", sInclude, "Name"}, 1},
        {"include folder missing", {sShader, "no_such_folder/out.h", "Name"}, 1},
        {"raw folder missing", {sShader, sInclude, "Name", "--raw", "no_such_folder/out.bin"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pName);
        OutputFiles outputs{sInclude};
        EXPECT_EQ(RunTool(c.arguments), c.nExitCode);
        EXPECT_EQ(GetFileAttributesA(sInclude.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}
