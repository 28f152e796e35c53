// What the simulated driver reads from GLSL text: the #error directives that make a compile fail,
// and the uniform and attribute declarations (and used built-in matrices) that make up a linked
// program's active uniforms and attributes. There is no real compiler: every declared uniform and
// attribute counts as active.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <string>
#include <vector>

class GlslSource
{
public:
    struct Declaration
    {
        std::string name;
        GLenum type;
        GLint nSize; // array length, 1 for a plain variable
    };

    // True when no #error directive is present; otherwise false with an info log naming each.
    static bool Compile(const std::string& source, std::string* pLog);

    // "uniform [precision] type name[N], name2;" declarations, in source order.
    static std::vector<Declaration> Uniforms(const std::string& source);
    // "attribute [precision] type name;" declarations, in source order.
    static std::vector<Declaration> Attributes(const std::string& source);
    // Built-in uniforms (gl_ModelViewMatrix and its kin) the source refers to.
    static std::vector<Declaration> BuiltInUniforms(const std::string& source);

    // Values a uniform of this type holds (16 for mat4), 0 for an unknown type.
    static GLint Components(GLenum type);
    static bool IsFloatType(GLenum type);
    static bool IsBoolType(GLenum type);
    static bool IsSamplerType(GLenum type);
    static bool IsMatrixType(GLenum type);

private:
    static std::string StripComments(const std::string& source);
    static std::vector<std::string> Tokens(const std::string& text);
    static std::vector<Declaration> Declarations(const std::string& source, const char* pszQualifier);
};
