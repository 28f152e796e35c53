// A shader or program object of ARB_shader_objects; both kinds share one handle namespace.
#pragma once

#include "testing/simgl/GlslSource.h"

#include <GL/glext.h>

#include <array>
#include <map>
#include <string>
#include <vector>

struct GlslObject
{
    // An active uniform of a linked program: arrays take one location per element.
    struct Uniform
    {
        GlslSource::Declaration declaration;
        GLint nLocation;
    };

    // The value at one uniform location.
    struct Slot
    {
        GLenum type;
        std::array<GLfloat, 16> floats;
        std::array<GLint, 16> ints;
    };

    struct Attribute
    {
        GlslSource::Declaration declaration;
        GLint nLocation;
    };

    bool bProgram = false;
    bool bDeletePending = false;
    std::string infoLog;

    // Shader objects.
    GLenum shaderType = 0;
    std::string source;
    bool bCompiled = false;
    int nAttachments = 0; // programs this shader is attached to

    // Program objects.
    std::vector<GLhandleARB> attached;
    bool bLinked = false;
    int nUseCount = 0; // contexts in which the program is current
    std::vector<Uniform> uniforms;
    std::vector<Slot> slots; // indexed by location
    std::vector<Attribute> attributes;
    std::map<std::string, GLint> boundAttributes; // glBindAttribLocationARB, used at the next link
    GLint nVerticesOut = 0;
    GLint inputType = GL_TRIANGLES;
    GLint outputType = GL_TRIANGLE_STRIP;
    bool bHasGeometry = false;
};
