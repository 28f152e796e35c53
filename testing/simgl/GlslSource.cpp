// Declaration scanning and the compile rule of the simulated driver.
#include "testing/simgl/GlslSource.h"

#include <GL/glext.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
// Picks out of GLSL text the few facts a link needs, without parsing the language. Compile,
// Declarations and BuiltInUniforms each blank the comments first, so nothing inside a comment
// counts; Compile then goes line by line, while the other two work on a token list. Uniforms and
// Attributes are the same scan with a different qualifier. One type table serves both directions:
// the scan looks up names, Components looks up enums. No state is kept between calls.
struct TypeInfo
{
    const char* pszName;
    GLenum type;
    GLint nComponents;
};

// Both lookups return the first match. A matrix counts all its cells, 9 for mat3, and a sampler
// counts 1 because it holds just a texture unit number. Declarations passes over a type that is
// not listed here.
const TypeInfo kTypes[] = {
    {"float", GL_FLOAT, 1},
    {"vec2", GL_FLOAT_VEC2_ARB, 2},
    {"vec3", GL_FLOAT_VEC3_ARB, 3},
    {"vec4", GL_FLOAT_VEC4_ARB, 4},
    {"int", GL_INT, 1},
    {"ivec2", GL_INT_VEC2_ARB, 2},
    {"ivec3", GL_INT_VEC3_ARB, 3},
    {"ivec4", GL_INT_VEC4_ARB, 4},
    {"bool", GL_BOOL_ARB, 1},
    {"bvec2", GL_BOOL_VEC2_ARB, 2},
    {"bvec3", GL_BOOL_VEC3_ARB, 3},
    {"bvec4", GL_BOOL_VEC4_ARB, 4},
    {"mat2", GL_FLOAT_MAT2_ARB, 4},
    {"mat3", GL_FLOAT_MAT3_ARB, 9},
    {"mat4", GL_FLOAT_MAT4_ARB, 16},
    {"sampler1D", GL_SAMPLER_1D_ARB, 1},
    {"sampler2D", GL_SAMPLER_2D_ARB, 1},
    {"sampler3D", GL_SAMPLER_3D_ARB, 1},
    {"samplerCube", GL_SAMPLER_CUBE_ARB, 1},
    {"sampler1DShadow", GL_SAMPLER_1D_SHADOW_ARB, 1},
    {"sampler2DShadow", GL_SAMPLER_2D_SHADOW_ARB, 1},
    {"sampler2DRect", GL_SAMPLER_2D_RECT_ARB, 1},
    {"sampler2DRectShadow", GL_SAMPLER_2D_RECT_SHADOW_ARB, 1},
};

const GlslSource::Declaration kBuiltInUniforms[] = {
    {"gl_ModelViewMatrix", GL_FLOAT_MAT4_ARB, 1},
    {"gl_ProjectionMatrix", GL_FLOAT_MAT4_ARB, 1},
    {"gl_ModelViewProjectionMatrix", GL_FLOAT_MAT4_ARB, 1},
    {"gl_NormalMatrix", GL_FLOAT_MAT3_ARB, 1},
};

const TypeInfo* FindType(const std::string& name)
{
    for (const TypeInfo& info : kTypes)
        if (name == info.pszName)
            return &info;
    return nullptr;
}

const TypeInfo* FindType(GLenum type)
{
    for (const TypeInfo& info : kTypes)
        if (info.type == type)
            return &info;
    return nullptr;
}

bool IsIdentifierChar(char c)
{
    // std::isalnum needs a value in the range of unsigned char; a plain char above 127 may be
    // negative and give undefined behaviour.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsPrecision(const std::string& token)
{
    return token == "lowp" || token == "mediump" || token == "highp";
}
} // namespace

std::string GlslSource::StripComments(const std::string& source)
{
    // Comments become blanks, line feeds stay, so that line numbers in the log remain right.
    std::string text = source;
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '/' && text[i + 1] == '/')
        {
            // Stops on the line feed without blanking it, which keeps the line count intact.
            for (; i < text.size() && text[i] != '\n'; ++i)
                text[i] = ' ';
        }
        else if (text[i] == '/' && text[i + 1] == '*')
        {
            text[i] = text[i + 1] = ' ';
            // Runs to the closing pair or, for a comment that is never closed, to the end of the
            // text; the check below then finds nothing left to blank.
            for (i += 2; i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/'); ++i)
                if (text[i] != '\n')
                    text[i] = ' ';
            if (i + 1 < text.size())
                text[i] = text[i + 1] = ' ';
        }
    }
    return text;
}

// Splits at white space into whole words and single characters: "vec3 a[4];" gives vec3, a, [, 4,
// ] and ;. No token is empty, so Declarations may read a token's first character unchecked.
std::vector<std::string> GlslSource::Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    for (size_t i = 0; i < text.size();)
    {
        if (std::isspace(static_cast<unsigned char>(text[i])))
        {
            ++i;
            continue;
        }
        size_t nEnd = i + 1;
        if (IsIdentifierChar(text[i]))
            while (nEnd < text.size() && IsIdentifierChar(text[nEnd]))
                ++nEnd;
        tokens.push_back(text.substr(i, nEnd - i));
        i = nEnd;
    }
    return tokens;
}

bool GlslSource::Compile(const std::string& source, std::string* pLog)
{
    pLog->clear();
    const std::string text = StripComments(source);
    int nLine = 1;
    for (size_t nStart = 0; nStart <= text.size(); ++nLine)
    {
        size_t nEnd = text.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        const std::string line = text.substr(nStart, nEnd - nStart);
        const size_t nHash = line.find_first_not_of(" \t\r");
        if (nHash != std::string::npos && line[nHash] == '#')
        {
            const size_t nWord = line.find_first_not_of(" \t", nHash + 1);
            if (nWord != std::string::npos && line.compare(nWord, 5, "error") == 0 &&
                (nWord + 5 == line.size() || !IsIdentifierChar(line[nWord + 5])))
                *pLog += "0:" + std::to_string(nLine) + "(1): error: #error" + line.substr(nWord + 5) + "\n";
        }
        nStart = nEnd + 1;
    }
    return pLog->empty();
}

// For "uniform mediump vec3 a[4], b;" the scan skips the precision, finds vec3, stores a with size
// 4, steps over the comma, stores b with size 1 and stops at the semicolon.
std::vector<GlslSource::Declaration> GlslSource::Declarations(const std::string& source, const char* pszQualifier)
{
    std::vector<Declaration> declarations;
    const std::vector<std::string> tokens = Tokens(StripComments(source));
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (tokens[i] != pszQualifier)
            continue;
        size_t j = i + 1;
        if (j < tokens.size() && IsPrecision(tokens[j]))
            ++j;
        const TypeInfo* pType = j < tokens.size() ? FindType(tokens[j]) : nullptr;
        if (!pType)
            continue;
        // Names separated by commas up to the semicolon; an unreadable declaration ends the scan of it.
        for (++j; j < tokens.size() && IsIdentifierChar(tokens[j][0]);)
        {
            Declaration declaration{tokens[j], pType->type, 1};
            ++j;
            if (j + 2 < tokens.size() && tokens[j] == "[" && tokens[j + 2] == "]")
            {
                declaration.nSize = std::atoi(tokens[j + 1].c_str());
                j += 3;
            }
            // std::atoi gives 0 for text that is not a number, so such an array is left out, but
            // names after a comma are still read.
            if (declaration.nSize > 0)
                declarations.push_back(declaration);
            if (j >= tokens.size() || tokens[j] != ",")
                break;
            ++j;
        }
        i = j;
    }
    return declarations;
}

std::vector<GlslSource::Declaration> GlslSource::Uniforms(const std::string& source)
{
    return Declarations(source, "uniform");
}

std::vector<GlslSource::Declaration> GlslSource::Attributes(const std::string& source)
{
    return Declarations(source, "attribute");
}

std::vector<GlslSource::Declaration> GlslSource::BuiltInUniforms(const std::string& source)
{
    std::vector<Declaration> used;
    const std::vector<std::string> tokens = Tokens(StripComments(source));
    // Walks the table, not the source, so results come in table order and once each, however often
    // the source uses a name.
    for (const Declaration& builtIn : kBuiltInUniforms)
        for (const std::string& token : tokens)
            if (token == builtIn.name)
            {
                used.push_back(builtIn);
                break;
            }
    return used;
}

GLint GlslSource::Components(GLenum type)
{
    const TypeInfo* pInfo = FindType(type);
    return pInfo ? pInfo->nComponents : 0;
}

bool GlslSource::IsFloatType(GLenum type)
{
    return type == GL_FLOAT || type == GL_FLOAT_VEC2_ARB || type == GL_FLOAT_VEC3_ARB || type == GL_FLOAT_VEC4_ARB ||
           IsMatrixType(type);
}

bool GlslSource::IsBoolType(GLenum type)
{
    return type == GL_BOOL_ARB || type == GL_BOOL_VEC2_ARB || type == GL_BOOL_VEC3_ARB || type == GL_BOOL_VEC4_ARB;
}

bool GlslSource::IsSamplerType(GLenum type)
{
    // The eight sampler enums of kTypes have consecutive values, so a range test covers them.
    return type >= GL_SAMPLER_1D_ARB && type <= GL_SAMPLER_2D_RECT_SHADOW_ARB;
}

bool GlslSource::IsMatrixType(GLenum type)
{
    return type == GL_FLOAT_MAT2_ARB || type == GL_FLOAT_MAT3_ARB || type == GL_FLOAT_MAT4_ARB;
}
