// GLShader on Mesa: a real program links, lists its active uniforms and takes their values; real
// compile and link errors reach the diagnostic log with Mesa's own info log.
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "support/LogCapture.h"
#include "support/RealGLTest.h"

#include <map>
#include <string>

namespace
{
// The tests depend on which names stay active here. Summing all three weights keeps each array
// element in use, position feeds gl_Position, and the attribute unused is never read, so the
// linker can drop it. gl_ModelViewMatrix brings in a built-in uniform that the listing has to
// leave out.
const char kVertex[] = "#version 120\n"
                       "uniform float weights[3];\n"
                       "uniform mat4 transform;\n"
                       "attribute vec4 position;\n"
                       "attribute vec4 unused;\n"
                       "void main()\n"
                       "{\n"
                       "    float sum = weights[0] + weights[1] + weights[2];\n"
                       "    gl_Position = gl_ModelViewMatrix * transform * position * sum;\n"
                       "}\n";

// All three uniforms affect the output colour, so none is optimised away. They add vector, sampler
// and integer vector types to the float and matrix in the vertex stage.
const char kFragment[] = "#version 120\n"
                         "uniform vec4 color;\n"
                         "uniform sampler2D image;\n"
                         "uniform ivec2 offset;\n"
                         "void main()\n"
                         "{\n"
                         "    gl_FragColor = color * texture2D(image, gl_FragCoord.xy + vec2(offset));\n"
                         "}\n";

// Counts the characters without the terminating null.
int Length(const char* psz)
{
    return static_cast<int>(std::char_traits<char>::length(psz));
}

class ShaderRealTest : public RealGLTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only returns from that function; the macro makes
        // this one stop too, before the holder is used without a context.
        ASSERT_NO_FATAL_FAILURE(RealGLTest::SetUp());
        ASSERT_TRUE(InitializeHolder()) << "the holder must find Mesa good enough";
        // Floats and Ints call these two directly to read values back from GL.
        ASSERT_TRUE(EntryPoints().glGetUniformfvARB && EntryPoints().glGetUniformivARB);
    }

    bool Build(GLShader& shader, const char* pVertex, const char* pFragment)
    {
        return shader.Init(&m_holder, pVertex, Length(pVertex), pFragment, Length(pFragment), nullptr, 0);
    }

    // Reads a uniform back from GL itself, not from anything the shader object remembers. GL
    // writes the uniform's full size whatever nCount says, so the buffer has room for a mat4, 16
    // floats, and is trimmed afterwards. An unknown name gives location -1, GL writes nothing, and
    // the -99 filler makes the comparison fail. Keep nCount at 16 or less, since resize would pad
    // with zeros.
    std::vector<GLfloat> Floats(const GLShader& shader, const char* pszName, size_t nCount)
    {
        std::vector<GLfloat> values(16, -99.0f);
        EntryPoints().glGetUniformfvARB(shader.m_nId, m_holder.glGetUniformLocationARB(shader.m_nId, pszName),
                                        values.data());
        values.resize(nCount);
        return values;
    }

    std::vector<GLint> Ints(const GLShader& shader, const char* pszName, size_t nCount)
    {
        // Four slots hold the largest integer vector, ivec4; -99 again marks values GL did not
        // write.
        std::vector<GLint> values(4, -99);
        EntryPoints().glGetUniformivARB(shader.m_nId, m_holder.glGetUniformLocationARB(shader.m_nId, pszName),
                                        values.data());
        values.resize(nCount);
        return values;
    }
};

TEST_F(ShaderRealTest, LinkedProgramListsItsUniformsWithoutBuiltIns)
{
    GLShader shader;
    ASSERT_TRUE(Build(shader, kVertex, kFragment));
    EXPECT_TRUE(shader.IsValid());
    EXPECT_EQ(m_holder.GetCurrentShader(), nullptr) << "Init puts the previous program back";
    GLint nCurrent = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nCurrent);
    EXPECT_EQ(nCurrent, 0);

    // Passing null asks only for the count, which sizes the array for the second call.
    const unsigned nCount = shader.GetUniforms(nullptr);
    std::vector<GLUniformInfo> infos(nCount);
    ASSERT_EQ(shader.GetUniforms(infos.data()), nCount);
    std::map<std::string, GLenum> listed;
    for (const GLUniformInfo& info : infos)
        listed[info.szName] = info.nType;
    const std::map<std::string, GLenum> expected = {
        {"weights[0]", GL_FLOAT},       {"weights[1]", GL_FLOAT},     {"weights[2]", GL_FLOAT},
        {"transform", GL_FLOAT_MAT4_ARB}, {"color", GL_FLOAT_VEC4_ARB}, {"image", GL_SAMPLER_2D_ARB},
        {"offset", GL_INT_VEC2_ARB},
    };
    EXPECT_EQ(listed, expected);
    // The map merges repeated names, so the raw count is compared as well: seven entries, with
    // weights counted once per element.
    EXPECT_EQ(nCount, expected.size());

    // The -7 is neither a real location nor GL's -1, so it shows whether the call wrote to the
    // output.
    int nLocation = -7;
    EXPECT_TRUE(shader.GetAttribLocation("position", &nLocation));
    EXPECT_GE(nLocation, 0);
    nLocation = -7;
    EXPECT_FALSE(shader.GetAttribLocation("unused", &nLocation)) << "the linker removed it";
    EXPECT_EQ(nLocation, -7);
    EXPECT_TRUE(shader.DeleteGLObject());
}

TEST_F(ShaderRealTest, UniformsStartAtDefaultsAndTakeTheirValues)
{
    GLShader shader;
    ASSERT_TRUE(Build(shader, kVertex, kFragment));
    // GL zeroes uniforms at link time, as color shows, so an identity transform has to be set
    // during Build.
    const std::vector<GLfloat> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(Floats(shader, "transform", 16), identity);
    EXPECT_EQ(Floats(shader, "color", 4), std::vector<GLfloat>(4, 0.0f));

    GLTexture texture;
    ASSERT_TRUE(texture.Create(&m_holder, GL_RGBA8, 4, 4));
    // glUniform calls act on the current program, so the shader is bound before any value is set.
    ASSERT_TRUE(shader.Use());
    // The matrix is deliberately asymmetric: 1, 2, 3 sit at indices 12 to 14, and a transposed
    // upload would move them to 3, 7 and 11.
    const GLfloat transform[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    EXPECT_TRUE(shader.SetUniform4f("color", 0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_TRUE(shader.SetUniform1f("weights[1]", 2.5f));
    EXPECT_TRUE(shader.SetUniformMatrix4("transform", transform));
    EXPECT_TRUE(shader.SetUniform2i("offset", 3, -4));
    EXPECT_TRUE(shader.SetUniformTexture("image", &texture));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(Floats(shader, "color", 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));
    // Setting weights[1] must leave its neighbour at the default 0, which proves the element index
    // is honoured.
    EXPECT_EQ(Floats(shader, "weights[0]", 1), std::vector<GLfloat>{0.0f});
    EXPECT_EQ(Floats(shader, "weights[1]", 1), std::vector<GLfloat>{2.5f});
    EXPECT_EQ(Floats(shader, "transform", 16), std::vector<GLfloat>(transform, transform + 16));
    EXPECT_EQ(Ints(shader, "offset", 2), (std::vector<GLint>{3, -4}));
    // A sampler uniform holds a texture unit number, so it is compared with the stage the texture
    // reports.
    EXPECT_EQ(Ints(shader, "image", 1), std::vector<GLint>{texture.GetStage()});

    // GL postpones deleting a program that is still current, so it is unbound first.
    m_holder.UseShader(static_cast<GLShader*>(nullptr));
    EXPECT_TRUE(texture.DeleteGLObject());
    EXPECT_TRUE(shader.DeleteGLObject());
}

// A program Mesa refuses, and what of the refusal must reach the diagnostic log.
struct BuildFailure
{
    const char* pszName;
    const char* pszVertex;
    const char* pszFragment;
    int nLogType;             // the status that failed: GL_OBJECT_COMPILE_STATUS_ARB or _LINK_STATUS_ARB
    const char* pszInInfoLog; // what Mesa's info log must name, if anything
    const char* pszFirstLine; // the failing source's first line; null when every stage compiled
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const BuildFailure& failure, std::ostream* pStream)
{
    *pStream << failure.pszName;
}

const char kUndeclared[] = "#version 120\n"
                           "void main() { gl_FragColor = undeclared_thing; }\n";
// This compiles, since a missing main only matters when the stage is linked into a program.
const char kNoMain[] = "#version 120\n"
                       "void helper() {}\n";

const BuildFailure kBuildFailures[] = {
    {"CompileError", kVertex, kUndeclared, 35713, "undeclared_thing", "#version 120"},
    {"LinkError", kNoMain, kFragment, 35714, nullptr, nullptr},
};

class ShaderBuildFailureTest : public ShaderRealTest, public ::testing::WithParamInterface<BuildFailure>
{
};

TEST_P(ShaderBuildFailureTest, ReachesTheLogWithMesasInfoLog)
{
    const BuildFailure& failure = GetParam();
    // Capture starts before Build so that the records written during the failure are caught.
    LogCapture log;
    GLShader shader;
    EXPECT_FALSE(Build(shader, failure.pszVertex, failure.pszFragment));
    EXPECT_FALSE(shader.IsValid());
    EXPECT_EQ(shader.m_nId, 0u);
    EXPECT_EQ(m_holder.GetCurrentShader(), nullptr);

    // Fatal on purpose: building a std::string from a null pointer on the next line would be
    // undefined.
    ASSERT_NE(shader.GetInfoLog(), nullptr);
    const std::string infoLog = shader.GetInfoLog();
    if (failure.pszInInfoLog)
    {
        EXPECT_NE(infoLog.find(failure.pszInInfoLog), std::string::npos) << infoLog;
    }
    const std::string text = log.Text();
    // The whole info log must appear in the diagnostic text, not just the part naming the error.
    EXPECT_NE(text.find("Text = '" + infoLog + "'"), std::string::npos) << text;
    EXPECT_NE(text.find("Shader compile/link arror. SHADER = "), std::string::npos) << text;
    EXPECT_NE(text.find("; LOG_TYPE = " + std::to_string(failure.nLogType) + "'"), std::string::npos) << text;
    // Checks both directions: the compile failure must log a source line, and the link failure
    // must not.
    EXPECT_EQ(log.HasRecord("WARNING", "Shader source first line:"), failure.pszFirstLine != nullptr) << text;
    if (failure.pszFirstLine)
    {
        EXPECT_TRUE(log.HasRecord("WARNING", failure.pszFirstLine)) << text;
    }
}

// The lambda ends each test name with CompileError or LinkError instead of an index, so pszName
// must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(MesaRefuses, ShaderBuildFailureTest, ::testing::ValuesIn(kBuildFailures),
                         [](const ::testing::TestParamInfo<BuildFailure>& info) { return info.param.pszName; });
} // namespace
