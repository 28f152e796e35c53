// GLShader on the simulated driver: what Init sends for the geometry pragmas, compile and link
// failures with their records and clean-up, the uniform table, the setters that keep repeated
// values away from GL, and deletion.
#include "WrapperTest.h"

#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "support/LogCapture.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
// The tests judge a shader wrapper from two sides: what its methods return, and what the simulated
// driver recorded in its call log, call counts and counts of live objects. Build hands the sources
// to Init, and BuildCurrent goes on to Use and then empties the log, so counts taken afterwards
// start from zero. The two sources below are shared by nearly the whole file, and exact numbers
// depend on the order and type of their uniforms: eight table entries, location 4 for image and
// three float calls while loading. Adding or moving a uniform here means revisiting those numbers.
const std::string kVertex = "uniform vec4 color;\n"
                            "uniform float weights[3];\n"
                            "attribute vec4 position;\n"
                            "void main() { gl_Position = gl_ModelViewMatrix * position * color * weights[0]; }\n";
// Nothing in main reads these uniforms, yet the tests expect all of them in the table, so the
// simulated driver must report a uniform because it is declared. The four types cover a sampler, a
// matrix, an integer vector and a boolean.
const std::string kFragment = "uniform sampler2D image;\n"
                              "uniform mat4 transform;\n"
                              "uniform ivec2 offset;\n"
                              "uniform bool flag;\n"
                              "void main() {}\n";
const std::string kGeometryBody = "void main() {}\n";

class GLShaderTest : public WrapperTest
{
protected:
    // Returns Init's own result without asserting it, because several tests need a build that
    // fails. The lengths are passed explicitly. Without pGeometry, Init gets a null pointer and
    // length 0, which means no geometry stage.
    bool Build(GLShader& shader, const std::string& vertex, const std::string& fragment,
               const std::string* pGeometry = nullptr)
    {
        return shader.Init(&Holder(), vertex.data(), static_cast<int>(vertex.size()), fragment.data(),
                           static_cast<int>(fragment.size()), pGeometry ? pGeometry->data() : nullptr,
                           pGeometry ? static_cast<int>(pGeometry->size()) : 0);
    }

    // A linked program of kVertex and kFragment, current, with the call log emptied.
    void BuildCurrent(GLShader& shader)
    {
        // A fatal assertion in a helper leaves only the helper. Callers therefore wrap
        // BuildCurrent in ASSERT_NO_FATAL_FAILURE, so that a test does not go on with a shader
        // that was not built.
        ASSERT_TRUE(Build(shader, kVertex, kFragment));
        // Init leaves the previously current program in place, so the new one has to be made
        // current here before its setters are tried.
        ASSERT_TRUE(shader.Use());
        // This comes last because both Init, which sends the defaults, and Use add to the log.
        m_sim.ClearCalls();
    }

    // Renders a call the way the log prints it: program and value in decimal, the parameter name
    // as the hex text passed in. For program 7 and three vertices that is
    // "glProgramParameteriEXT(7, 0x8dda, 3)".
    std::string ProgramParameter(GLuint program, const char* pszName, GLint value)
    {
        return "glProgramParameteriEXT(" + std::to_string(program) + ", " + pszName + ", " + std::to_string(value) +
               ")";
    }
};

struct PragmaCase
{
    const char* pszPragmas;
    GLint inputGL;
    GLint outputGL;
    GLint nVertices;
    // What GetInputPrimitiveType reports is a numbering separate from GL's: triangles are 5 here
    // while GL_TRIANGLES is 4. The value 0 is what a shader without a geometry stage reports.
    int nInputCode;
};

// The pragma scan itself is tested with GLShaderSource; here: what Init makes of its results.
TEST_F(GLShaderTest, GeometryPragmasReachGLAsParameters)
{
    const PragmaCase kCases[] = {
        {"", GL_TRIANGLES, GL_TRIANGLE_STRIP, 3, 5},
        {"#pragma CV_OUTPUT_PRIMITIVE_TYPE LINE_STRIP\n", GL_TRIANGLES, GL_LINE_STRIP, 3, 5},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE POINTS\n#pragma CV_OUTPUT_PRIMITIVE_TYPE LINES\n", GL_POINTS,
         GL_TRIANGLE_STRIP, 3, 1},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE LINES\n#pragma CV_OUTPUT_PRIMITIVE_TYPE POINTS\n", GL_LINES, GL_POINTS, 3, 2},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE LINES_ADJACENCY\n", GL_LINES_ADJACENCY_EXT, GL_TRIANGLE_STRIP, 3, 4},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE TRIANGLES_ADJACENCY\n", GL_TRIANGLES_ADJACENCY_EXT, GL_TRIANGLE_STRIP, 3, 7},
        {"#pragma CV_INPUT_PRIMITIVE_TYPE LINE_STRIP\n", GL_TRIANGLES, GL_TRIANGLE_STRIP, 3, 5},
        {"#pragma CV_OUTPUT_PRIMITIVE_TYPE TRIANGLES\n", GL_TRIANGLES, GL_TRIANGLE_STRIP, 3, 5},
        {"#pragma CV_INPUT_PRIMITIVE_TYPEX POINTS\n", GL_TRIANGLES, GL_TRIANGLE_STRIP, 3, 5},
        {"# pragma CV_MAX_OUTPUT_VERTICES 12\n", GL_TRIANGLES, GL_TRIANGLE_STRIP, 3, 5},
        {"#pragma CV_MAX_OUTPUT_VERTICES 12\n", GL_TRIANGLES, GL_TRIANGLE_STRIP, 12, 5},
        {"#pragma CV_MAX_OUTPUT_VERTICES 12;\n", GL_TRIANGLES, GL_TRIANGLE_STRIP, 12, 5},
        {"#pragma CV_MAX_OUTPUT_VERTICES 99999999999\n", GL_TRIANGLES, GL_TRIANGLE_STRIP, 2147483647, 5},
    };
    for (const PragmaCase& pragma : kCases)
    {
        SCOPED_TRACE(pragma.pszPragmas);
        const std::string geometry = pragma.pszPragmas + kGeometryBody;
        GLShader shader;
        // The checks below take calls[0] as this case's first call, so entries of the case before
        // must be gone.
        m_sim.ClearCalls();
        const bool bBuilt = Build(shader, kVertex, kFragment, &geometry);
        EXPECT_EQ(shader.GetInputPrimitiveType(), pragma.nInputCode);

        const std::vector<std::string> calls = Calls("glProgramParameteriEXT");
        // Fatal, since the next statement indexes the first entry.
        ASSERT_EQ(calls.size(), 3u);
        // The program's name is taken from the log because the oversized count makes Init fail,
        // and the shader then has no program to ask for. From "glProgramParameteriEXT(7, ..." the
        // text after the parenthesis starts with 7, and stoul stops at the comma.
        const GLuint program = static_cast<GLuint>(std::stoul(calls[0].substr(calls[0].find('(') + 1)));
        // The vectors are compared whole, so the order is pinned as well: output type, input type,
        // then vertex count.
        const std::vector<std::string> expected = {ProgramParameter(program, "0x8ddc", pragma.outputGL),
                                                   ProgramParameter(program, "0x8ddb", pragma.inputGL),
                                                   ProgramParameter(program, "0x8dda", pragma.nVertices)};
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(bBuilt, pragma.nVertices != 2147483647) << "GL refuses a count beyond its limit";
        // Deletion reports success after the failed build too.
        EXPECT_TRUE(shader.DeleteGLObject());
        // Errors left pending by a refused case must not carry over into the next one.
        ARBHelper::ClearGLErrors();
    }
}

// A geometry pointer with length 0 asks for the capability but adds no stage.
TEST_F(GLShaderTest, GeometryPointerNeedsTheCapabilityEvenWithoutText)
{
    const std::string geometry = kGeometryBody;
    {
        GLShader shader;
        // The text pointer is valid but the length is 0, so there is nothing to compile for the
        // geometry stage.
        ASSERT_TRUE(shader.Init(&Holder(), kVertex.data(), static_cast<int>(kVertex.size()), kFragment.data(),
                                static_cast<int>(kFragment.size()), geometry.data(), 0));
        // One object for the vertex stage and one for the fragment stage. A third would mean that
        // the empty geometry text had become a stage.
        EXPECT_EQ(m_sim.CallCount("glCreateShaderObjectARB"), 2);
        EXPECT_EQ(m_sim.CallCount("glProgramParameteriEXT"), 0);
        EXPECT_EQ(shader.GetInputPrimitiveType(), 0);
        // Deleted while its context is still the one in use; the second half of the test starts a
        // context anew.
        EXPECT_TRUE(shader.DeleteGLObject());
    }

    m_sim.RemoveExtension("GL_EXT_geometry_shader4");
    // The holder learns its capabilities when it is initialised, so removing the extension shows
    // only after a new start. The next line makes sure it did before the refusal is tested.
    ASSERT_NO_FATAL_FAILURE(StartContext());
    ASSERT_FALSE(Holder().m_bGeometryShader4);
    GLShader shader;
    EXPECT_FALSE(shader.Init(&Holder(), kVertex.data(), static_cast<int>(kVertex.size()), kFragment.data(),
                             static_cast<int>(kFragment.size()), geometry.data(), 0));
    // The refusal comes before the shader counts as created, unlike a compile failure, after which
    // m_bCreated is true.
    EXPECT_FALSE(shader.m_bCreated);
    EXPECT_TRUE(m_sim.CallLog().empty());
}

// One set of arguments to Init with a single thing wrong in it. The fragment source is a good one
// in each case.
struct RefusedInit
{
    const char* pszName;
    // False passes a null holder instead of the fixture's.
    bool bHolder;
    const char* pVertex;
    int nVertexLength;
    const char* pGeometry;
    int nGeometryLength;
};

TEST_F(GLShaderTest, RefusedBeforeAnyGLCall)
{
    // 14 is the full length of "void main() {}", so a row fails for the reason it names and not
    // for a cut-off source. A null geometry pointer is fine with length 0, as the first row shows,
    // but not with length 5.
    const RefusedInit kCases[] = {
        {"no holder", false, "void main() {}", 14, nullptr, 0},
        {"null vertex source", true, nullptr, 14, nullptr, 0},
        {"negative vertex length", true, "void main() {}", -1, nullptr, 0},
        {"geometry length without text", true, "void main() {}", 14, nullptr, 5},
        {"negative geometry length", true, "void main() {}", 14, "void main() {}", -1},
    };
    for (const RefusedInit& init : kCases)
    {
        GLShader shader;
        EXPECT_FALSE(shader.Init(init.bHolder ? &Holder() : nullptr, init.pVertex, init.nVertexLength,
                                 kFragment.data(), static_cast<int>(kFragment.size()), init.pGeometry,
                                 init.nGeometryLength))
            << init.pszName;
        EXPECT_FALSE(shader.m_bCreated) << init.pszName;
    }
    // A holder that exists but was not initialised is turned away like a missing one.
    GLContextHolder uninitialised;
    GLShader shader;
    EXPECT_FALSE(shader.Init(&uninitialised, kVertex.data(), static_cast<int>(kVertex.size()), kFragment.data(),
                             static_cast<int>(kFragment.size()), nullptr, 0));
    // The log is not cleared anywhere in this test, so this one check covers the loop and the
    // uninitialised holder together.
    EXPECT_TRUE(m_sim.CallLog().empty());
}

// The sources for one failing build. An empty geometry string stands for no geometry stage.
struct CompileFailure
{
    const char* pszStage;
    std::string vertex;
    std::string fragment;
    std::string geometry;
    // The first line as it must appear in the log, without its line ending. Both "\n" and "\r\n"
    // are cut off, and a source without a line break is its own first line.
    const char* pszFirstLine;
};

// Whichever stage fails: the compile log and the failing source's first line are logged (as plain
// text, whatever they contain), every object made is deleted and the current program is as before.
TEST_F(GLShaderTest, CompileFailureIsLoggedAndCleansUp)
{
    // The percent signs in the first row would be altered if the source were used as a format
    // string; they have to come out unchanged. In the fragment and geometry rows the error is on
    // the second line, which shows that the record holds the source's first line and not the line
    // that failed.
    const CompileFailure kCases[] = {
        {"vertex", "#error 100% %s%n\nvoid main() {}\n", kFragment, "", "#error 100% %s%n"},
        {"vertex without a line break", "#error whole", kFragment, "", "#error whole"},
        {"fragment", kVertex, "uniform vec4 tint;\r\n#error broken\n", "", "uniform vec4 tint;"},
        {"geometry", kVertex, kFragment, "#pragma CV_INPUT_PRIMITIVE_TYPE POINTS\n#error broken\n",
         "#pragma CV_INPUT_PRIMITIVE_TYPE POINTS"},
    };
    // A current program from before is needed to see that a failing Init leaves it current. With
    // none, a lost program would look the same as an untouched one.
    GLShader previous;
    ASSERT_TRUE(Build(previous, kVertex, kFragment));
    ASSERT_TRUE(previous.Use());
    // Its two stages stay alive while attached to it.
    const int nPreviousShaders = m_sim.LiveObjects(SimGLObject::Shaders);

    for (const CompileFailure& failure : kCases)
    {
        SCOPED_TRACE(failure.pszStage);
        // A new capture for each case, so a record written for an earlier case cannot satisfy the
        // checks of this one.
        LogCapture log;
        m_sim.ClearCalls();
        GLShader shader;
        EXPECT_FALSE(Build(shader, failure.vertex, failure.fragment,
                           failure.geometry.empty() ? nullptr : &failure.geometry));
        EXPECT_FALSE(shader.IsValid());
        // m_bCreated says that Init got past its argument checks, not that there is a usable
        // program. IsValid answers that.
        EXPECT_TRUE(shader.m_bCreated);
        EXPECT_EQ(Holder().GetCurrentShader(), &previous);
        // With no such call in the log, the previous program was left alone throughout and not
        // switched away and restored.
        EXPECT_EQ(m_sim.CallCount("glUseProgramObjectARB"), 0);
        EXPECT_EQ(m_sim.CallCount("glLinkProgramARB"), 0);
        // Back to the stages of the previous program, so stages that did compile are gone along
        // with the one that failed.
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Shaders), nPreviousShaders);
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Programs), 1) << "only the previous program";

        // Fatal because a std::string must not be built from a null pointer. The log text outlives
        // the GL objects it describes.
        ASSERT_NE(shader.GetInfoLog(), nullptr);
        const std::string infoLog = shader.GetInfoLog();
        EXPECT_NE(infoLog.find("error: #error"), std::string::npos) << infoLog;
        EXPECT_NE(log.Text().find("Text = '" + infoLog + "'"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("Shader compile/link arror. SHADER = "), std::string::npos);
        // 35713 is GL_OBJECT_COMPILE_STATUS_ARB in decimal. A link failure is recorded with 35714
        // in the same place.
        EXPECT_NE(log.Text().find("; LOG_TYPE = 35713'"), std::string::npos);
        EXPECT_TRUE(log.HasRecord("WARNING", "Shader source first line:"));
        EXPECT_TRUE(log.HasRecord("WARNING", failure.pszFirstLine)) << log.Text();
    }
    EXPECT_TRUE(previous.DeleteGLObject());
}

// The simulated linker refuses a geometry stage with no output vertices, as GL does.
TEST_F(GLShaderTest, LinkFailureIsLoggedAndCleansUp)
{
    const std::string geometry = "#pragma CV_MAX_OUTPUT_VERTICES 0\n" + kGeometryBody;
    LogCapture log;
    GLShader shader;
    EXPECT_FALSE(Build(shader, kVertex, kFragment, &geometry));
    EXPECT_EQ(shader.m_nId, 0u);
    // A program that did not link has an empty uniform table.
    EXPECT_EQ(shader.GetUniforms(nullptr), 0u);
    EXPECT_EQ(Holder().GetCurrentShader(), nullptr);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Shaders), 0);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Programs), 0);
    ASSERT_NE(shader.GetInfoLog(), nullptr);
    EXPECT_NE(log.Text().find("Text = '" + std::string(shader.GetInfoLog()) + "'"), std::string::npos);
    EXPECT_NE(log.Text().find("; LOG_TYPE = 35714'"), std::string::npos) << log.Text();
    // The source line is recorded for compile failures only; a link failure does not belong to a
    // single source.
    EXPECT_FALSE(log.HasRecord("WARNING", "Shader source first line:"));
}

TEST_F(GLShaderTest, TableListsEveryElementAndNoBuiltIn)
{
    GLShader shader;
    ASSERT_TRUE(Build(shader, kVertex, kFragment));
    EXPECT_EQ(Holder().GetCurrentShader(), nullptr) << "Init puts the previous program back";
    // With a null buffer the method only counts. A caller asks for the count first, makes room and
    // then calls again.
    const unsigned nCount = shader.GetUniforms(nullptr);
    // color, three weights, image, transform, offset and flag make 1 + 3 + 1 + 1 + 1 + 1 = 8. The
    // vertex source also uses gl_ModelViewMatrix, which would be a ninth entry if built-ins were
    // let through.
    ASSERT_EQ(nCount, 8u);
    // One entry more than needed, filled with a known byte, to catch a write beyond the count.
    std::vector<GLUniformInfo> infos(nCount + 1);
    std::memset(&infos[nCount], 0x5A, sizeof(GLUniformInfo));
    EXPECT_EQ(shader.GetUniforms(infos.data()), nCount);
    // The order is that of declaration, vertex source before fragment source, with the array
    // spread out into one name per element.
    const std::pair<std::string, GLenum> kExpected[] = {
        {"color", GL_FLOAT_VEC4_ARB}, {"weights[0]", GL_FLOAT},          {"weights[1]", GL_FLOAT},
        {"weights[2]", GL_FLOAT},     {"image", GL_SAMPLER_2D_ARB},      {"transform", GL_FLOAT_MAT4_ARB},
        {"offset", GL_INT_VEC2_ARB},  {"flag", GL_BOOL_ARB},
    };
    for (unsigned i = 0; i < nCount; ++i)
    {
        EXPECT_EQ(infos[i].szName, kExpected[i].first);
        EXPECT_EQ(infos[i].nType, kExpected[i].second) << infos[i].szName;
    }
    EXPECT_EQ(static_cast<unsigned char>(infos[nCount].szName[0]), 0x5A) << "nothing written past the count";
    EXPECT_TRUE(shader.DeleteGLObject());
}

// Every settable uniform is sent its default once while the table is loaded, the matrices the
// identity; the boolean cannot be set.
TEST_F(GLShaderTest, LoadingSendsEveryDefault)
{
    GLShader shader;
    // The log is not cleared after this, because the calls made inside Init are the ones to be
    // counted.
    ASSERT_TRUE(Build(shader, kVertex, kFragment));
    EXPECT_EQ(m_sim.CallCount("glUniform4fARB"), 1);
    EXPECT_EQ(m_sim.CallCount("glUniform1fARB"), 3);
    // This one call is for image. A second would mean that flag had been sent a value as well.
    EXPECT_EQ(m_sim.CallCount("glUniform1iARB"), 1);
    EXPECT_EQ(m_sim.CallCount("glUniform2iARB"), 1);
    EXPECT_EQ(Calls("glUniformMatrix4fvARB").size(), 1u);
    EXPECT_NE(Calls("glUniformMatrix4fvARB")[0].find("{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}"),
              std::string::npos)
        << Calls("glUniformMatrix4fvARB")[0];
    EXPECT_FALSE(shader.SetUniformValue("flag", GLUniformValue::DefaultOf(GL_BOOL_ARB), true));
    EXPECT_TRUE(shader.DeleteGLObject());
}

TEST_F(GLShaderTest, EqualValuesMakeNoGLCall)
{
    GLShader shader;
    ASSERT_NO_FATAL_FAILURE(BuildCurrent(shader));

    EXPECT_TRUE(shader.SetUniform4f("color", 0.5f, 0.25f, 1.0f, 2.0f));
    EXPECT_TRUE(shader.SetUniform4f("color", 0.5f, 0.25f, 1.0f, 2.0f));
    // One call for two equal sets: the first differs from the default and is sent, the second
    // matches the record.
    EXPECT_EQ(m_sim.CallCount("glUniform4fARB"), 1);

    // Loading recorded the default as sent, so the very first set is already skipped if it asks
    // for that value.
    EXPECT_TRUE(shader.SetUniform1f("weights[2]", 0.0f)) << "the default";
    EXPECT_EQ(m_sim.CallCount("glUniform1fARB"), 0);
    // Only a value equal bit for bit to the one sent before is skipped.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // The pairs tell an exact comparison from the usual shortcuts. A tolerance would swallow
    // 1.0000001f after 1.0f, and 1e-8f after 0. Comparing with == would send NaN again each time,
    // as NaN is not equal to itself, although its bits have not changed.
    const struct
    {
        float fBefore;
        float fAfter;
        bool bSent;
    } kFloats[] = {
        {1.0f, 1.0000001f, true},  {1.0f, std::numeric_limits<float>::infinity(), true},
        {0.0f, 1e-8f, true},       {2.5f, 2.5f, false},
        {fNaN, fNaN, false},       {1e-30f, 0.0f, true},
    };
    for (const auto& c : kFloats)
    {
        ASSERT_TRUE(shader.SetUniform1f("weights[1]", c.fBefore));
        // Counted after the first set, since that one may or may not reach GL, depending on what
        // the row before left behind.
        const long nBefore = m_sim.CallCount("glUniform1fARB");
        EXPECT_TRUE(shader.SetUniform1f("weights[1]", c.fAfter));
        EXPECT_EQ(m_sim.CallCount("glUniform1fARB") - nBefore, c.bSent ? 1 : 0) << c.fBefore << " then " << c.fAfter;
    }

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    EXPECT_TRUE(shader.SetUniformMatrix4("transform", identity));
    // The identity is what loading sent, so it makes no call; scale below then makes exactly one
    // for its two sets.
    EXPECT_EQ(m_sim.CallCount("glUniformMatrix4fvARB"), 0);
    EXPECT_TRUE(shader.SetUniformMatrix4("transform", scale));
    EXPECT_TRUE(shader.SetUniformMatrix4("transform", scale));
    EXPECT_EQ(m_sim.CallCount("glUniformMatrix4fvARB"), 1);

    EXPECT_TRUE(shader.SetUniform2i("offset", 3, -4));
    EXPECT_TRUE(shader.SetUniform2i("offset", 3, -4));
    EXPECT_EQ(Calls("glUniform2iARB").size(), 1u);

    // Recorded values are the shader's own: a second program of the same sources sends again.
    GLShader second;
    // Building the second shader empties the log, so the single call counted below is its own.
    ASSERT_NO_FATAL_FAILURE(BuildCurrent(second));
    EXPECT_TRUE(second.SetUniform4f("color", 0.5f, 0.25f, 1.0f, 2.0f));
    EXPECT_EQ(m_sim.CallCount("glUniform4fARB"), 1);

    // The null is cast to GLShader* to choose that form of UseShader. It leaves no program current
    // before the two are deleted.
    Holder().UseShader(static_cast<GLShader*>(nullptr));
    EXPECT_TRUE(shader.DeleteGLObject());
    EXPECT_TRUE(second.DeleteGLObject());
}

TEST_F(GLShaderTest, SettersRefuseWhatTheyCannotSet)
{
    GLShader shader;
    ASSERT_NO_FATAL_FAILURE(BuildCurrent(shader));
    // The return value tells whether the name is known, not whether a value was sent. These three
    // return true and still make no call, as the empty log further down proves.
    EXPECT_TRUE(shader.SetUniform1i("color", 7)) << "a known name of another type";
    EXPECT_TRUE(shader.SetUniform3f("offset", 1, 2, 3));
    EXPECT_TRUE(shader.SetUniform1i("image", 3)) << "a sampler is set through SetUniformTexture";
    EXPECT_FALSE(shader.SetUniform1f("missing", 1.0f));
    EXPECT_FALSE(shader.SetUniform1f("Color", 1.0f)) << "names are case-sensitive";
    EXPECT_FALSE(shader.SetUniform1f(nullptr, 1.0f));
    EXPECT_FALSE(shader.SetUniform4i(nullptr, 1, 2, 3, 4));
    EXPECT_FALSE(shader.SetUniformMatrix4("transform", nullptr));
    // Both arguments are null, so neither may be read before it is checked.
    EXPECT_FALSE(shader.SetUniformMatrix2(nullptr, nullptr));
    EXPECT_FALSE(shader.SetUniformTexture("image", nullptr));
    // Covers all the calls above at once; BuildCurrent emptied the log before them.
    EXPECT_TRUE(m_sim.CallLog().empty());
    // The other type's set left the record alone: the real value still makes its call.
    EXPECT_TRUE(shader.SetUniform4f("color", 7, 0, 0, 0));
    EXPECT_EQ(m_sim.CallCount("glUniform4fARB"), 1);
    Holder().UseShader(static_cast<GLShader*>(nullptr));
    EXPECT_TRUE(shader.DeleteGLObject());
}

// A texture bound on no stage is bound on the stage the holder picks, and the sampler names it.
TEST_F(GLShaderTest, SamplerNamesTheStageOfItsTexture)
{
    GLTexture texture;
    ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA8, 4, 4));
    // Create left the texture bound on a stage. Binding 0 there takes it off, so that the setter
    // has to find a stage for it.
    ASSERT_TRUE(Holder().BindTexture(texture.GetStage(), 0));
    GLuint fillers[3] = {};
    glGenTextures(3, fillers);
    // Occupies stages 0 to 2, which leaves stage 3 as the first free one.
    for (int nStage = 0; nStage < 3; ++nStage)
        ASSERT_TRUE(Holder().BindTexture(nStage, fillers[nStage]));
    GLShader shader;
    ASSERT_NO_FATAL_FAILURE(BuildCurrent(shader));
    // Asked for before the setter runs, because the setter then takes that stage. The value 3 is
    // asserted as it is also part of the expected log line.
    const int nExpectedStage = Holder().GetUnusedTextureStage();
    ASSERT_EQ(nExpectedStage, 3);

    EXPECT_TRUE(shader.SetUniformTexture("image", &texture));
    EXPECT_EQ(texture.GetStage(), nExpectedStage);
    EXPECT_EQ(Holder().GetActiveTextureId(nExpectedStage), texture.GetId());
    // color has location 0, the weights 1 to 3 and image 4, so the call gives location 4 the stage
    // number 3.
    EXPECT_EQ(Calls("glUniform1iARB"), std::vector<std::string>{"glUniform1iARB(4, 3)"})
        << "image is the fifth location, after color and the three weights";
    EXPECT_TRUE(shader.SetUniformTexture("image", &texture));
    // The texture is still bound on stage 3, so the sampler's value is unchanged and the count
    // stays at one.
    EXPECT_EQ(m_sim.CallCount("glUniform1iARB"), 1);

    // A texture object without a GL texture is refused like a null pointer.
    GLTexture empty;
    EXPECT_FALSE(shader.SetUniformTexture("image", &empty));

    Holder().UseShader(static_cast<GLShader*>(nullptr));
    EXPECT_TRUE(shader.DeleteGLObject());
    EXPECT_TRUE(texture.DeleteGLObject());
    glDeleteTextures(3, fillers);
}

TEST_F(GLShaderTest, AttributeLocations)
{
    GLShader shader;
    ASSERT_TRUE(Build(shader, kVertex, kFragment));
    // -7 is neither a location nor GL's own -1 for an unknown name. If it is still there after a
    // failed call, the output was not written.
    int nLocation = -7;
    EXPECT_TRUE(shader.GetAttribLocation("position", &nLocation));
    // The linker chooses the number, so the test asks only that it is a real location.
    EXPECT_GE(nLocation, 0);
    nLocation = -7;
    EXPECT_FALSE(shader.GetAttribLocation("normal", &nLocation));
    EXPECT_EQ(nLocation, -7);
    EXPECT_FALSE(shader.GetAttribLocation(nullptr, &nLocation));
    EXPECT_FALSE(shader.GetAttribLocation("position", nullptr));
    EXPECT_TRUE(shader.DeleteGLObject());
    // The same name was found before the deletion; without a program there is nothing left to ask.
    EXPECT_FALSE(shader.GetAttribLocation("position", &nLocation));
}

TEST_F(GLShaderTest, UseGoesThroughTheHoldersRecord)
{
    GLShader shader;
    ASSERT_TRUE(Build(shader, kVertex, kFragment));
    m_sim.ClearCalls();
    EXPECT_TRUE(shader.Use());
    EXPECT_TRUE(shader.Use());
    // Two calls of Use and one entry in the log: the second finds the program already recorded as
    // current.
    EXPECT_EQ(Calls("glUseProgramObjectARB"),
              std::vector<std::string>{"glUseProgramObjectARB(" + std::to_string(shader.m_nId) + ")"});
    EXPECT_EQ(Holder().GetCurrentShader(), &shader);
    EXPECT_TRUE(shader.DeleteGLObject());
    EXPECT_FALSE(shader.Use()) << "no context after deletion";
}

// Deletion needs the entry point; a current program is given up first, so the holder never
// records a shader without a program.
TEST_F(GLShaderTest, DeleteNeedsTheEntryPointAndLeavesNothingCurrent)
{
    GLShader shader;
    ASSERT_TRUE(Build(shader, kVertex, kFragment));
    // The object already holds a program when Init is called again. That program is deleted even
    // though the new build fails, so the next line counts none at all.
    ASSERT_FALSE(Build(shader, kVertex, "#error leaves a log\n")) << "Init again gives up the first program";
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Programs), 0);
    ASSERT_TRUE(Build(shader, kVertex, kFragment));
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Programs), 1);
    ASSERT_NE(shader.GetInfoLog(), nullptr) << "kept until the program is deleted";
    ASSERT_TRUE(shader.Use());
    // Kept to compare with after the refused deletion.
    const GLuint program = shader.m_nId;

    // Without the entry point, deletion has to fail before it changes anything: the name, the
    // validity and the holder's record all stay, so it can be tried again later.
    m_sim.HideEntryPoint("glDeleteObjectARB");
    m_sim.ClearCalls();
    EXPECT_FALSE(shader.DeleteGLObject());
    EXPECT_EQ(shader.m_nId, program);
    EXPECT_TRUE(shader.IsValid());
    EXPECT_EQ(Holder().GetCurrentShader(), &shader);
    EXPECT_EQ(m_sim.CallCount("glDeleteObjectARB"), 0);

    m_sim.HideEntryPoint("glDeleteObjectARB", false);
    // The retry succeeds and also clears the holder's record of the current shader.
    EXPECT_TRUE(shader.DeleteGLObject());
    EXPECT_EQ(Holder().GetCurrentShader(), nullptr);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Programs), 0);
    EXPECT_FALSE(shader.IsValid());
    EXPECT_EQ(shader.GetUniforms(nullptr), 0u);
    EXPECT_EQ(shader.GetInfoLog(), nullptr);

    m_sim.ClearCalls();
    // Deleting twice is allowed: the second call reports success and does not touch GL.
    EXPECT_TRUE(shader.DeleteGLObject());
    EXPECT_TRUE(m_sim.CallLog().empty());
}
} // namespace
