// GLShader: one linked program of ARB_shader_objects built from a vertex, a fragment and an optional
// geometry stage, with the table of its active uniforms and the value each was last given.
#pragma once

#include "Common/OpenGLHelpers/holder/ClosedInterface.h"
#include "Common/OpenGLHelpers/wrappers/GLResource.h"
#include "IGLShader.h"

#include <string>
#include <vector>

// One value handed to a uniform: integers or floats as its type says, nCount of them in use.
struct GLUniformValue
{
    static constexpr unsigned kMaxValues = 16;

    union
    {
        GLint anValues[kMaxValues];
        GLfloat afValues[kMaxValues];
    };
    unsigned nCount;
    GLenum nType;

    // Zeros for every type, except the identity for the matrix types; nCount 0 for a type that
    // cannot be set (booleans, samplers other than 2D).
    static GLUniformValue DefaultOf(GLenum type);

    // Same type and, for floats, every value within 1e-7 relative; integers compare exactly.
    bool Equals(const GLUniformValue& other) const;
};

// One active uniform, or one element of an active uniform array ("name[i]").
struct GLUniformRecord
{
    std::string name;
    GLint nLocation;
    GLenum nType;
    GLUniformValue value;
};

// A set of a value equal to the recorded one makes no GL call, so plug-ins may set every uniform
// every frame. The setters act on the program current in GL: call Use first.
class GLShader final : public ClosedInterface<IGLShader>, public GLResource
{
public:
    GLShader() = default;
    ~GLShader() override = default;

    GLShader(const GLShader&) = delete;
    GLShader& operator=(const GLShader&) = delete;

    // IGLShader
    bool STDMETHODCALLTYPE Use() noexcept override;
    bool STDMETHODCALLTYPE SetUniform1i(const char* pszName, int v0) noexcept override;
    bool STDMETHODCALLTYPE SetUniform2i(const char* pszName, int v0, int v1) noexcept override;
    bool STDMETHODCALLTYPE SetUniform3i(const char* pszName, int v0, int v1, int v2) noexcept override;
    bool STDMETHODCALLTYPE SetUniform4i(const char* pszName, int v0, int v1, int v2, int v3) noexcept override;
    bool STDMETHODCALLTYPE SetUniform1f(const char* pszName, float v0) noexcept override;
    bool STDMETHODCALLTYPE SetUniform2f(const char* pszName, float v0, float v1) noexcept override;
    bool STDMETHODCALLTYPE SetUniform3f(const char* pszName, float v0, float v1, float v2) noexcept override;
    bool STDMETHODCALLTYPE SetUniform4f(const char* pszName, float v0, float v1, float v2,
                                        float v3) noexcept override;
    bool STDMETHODCALLTYPE SetUniformMatrix2(const char* pszName, const float* pValues) noexcept override;
    bool STDMETHODCALLTYPE SetUniformMatrix3(const char* pszName, const float* pValues) noexcept override;
    bool STDMETHODCALLTYPE SetUniformMatrix4(const char* pszName, const float* pValues) noexcept override;
    bool STDMETHODCALLTYPE SetUniformTexture(const char* pszName, IGLTexture* pTexture) noexcept override;
    unsigned STDMETHODCALLTYPE GetUniforms(GLUniformInfo* pInfos) noexcept override;
    bool STDMETHODCALLTYPE GetAttribLocation(const char* pszName, int* pnLocation) noexcept override;
    int STDMETHODCALLTYPE GetInputPrimitiveType() noexcept override { return m_nInputPrimitive; }
    bool STDMETHODCALLTYPE IsValid() noexcept override { return m_nId != 0 && m_pContext != nullptr; }

    // Compiles and links the program on the holder's context (current on this thread) and loads its
    // uniform table. pGeometry may be null with length 0; a non-null pGeometry needs
    // EXT_geometry_shader4 even with length 0. The sources need not be terminated. Whatever the
    // outcome, the holder's current program is the one it had before.
    bool Init(GLContextHolder* pHolder, const char* pVertex, int nVertexLength, const char* pFragment,
              int nFragmentLength, const char* pGeometry, int nGeometryLength) noexcept;

    // Compiles one stage; *pHandle receives the shader object also when compilation fails.
    bool CompileShader(GLhandleARB* pHandle, GLenum type, const char* pSource, int nLength);
    // True when the object's status (compile or link) is set; otherwise logs and keeps its info log.
    bool CheckCompilationLog(GLenum statusName, GLhandleARB handle);

    // Needs glDeleteObjectARB on the current context; false, with nothing changed, without it.
    bool DeleteGLObject() noexcept override;

    // Makes the program current and records every active uniform with its type's default, which is
    // also sent to GL.
    bool LoadUniforms();
    // Sends value to the uniform named pszName unless it holds an equal value already (bForce sends
    // it anyway). True for a known name, also when its type differs and nothing was sent; false for
    // an unknown name, a type that cannot be set, or a program not in use on the current context.
    bool SetUniformValue(const char* pszName, const GLUniformValue& value, bool bForce);

    // The last compile or link log; null when there was none since the last DeleteGLObject.
    const char* GetInfoLog() const { return m_infoLog.empty() ? nullptr : m_infoLog.c_str(); }

private:
    bool IsInUseOnCurrentContext() const;
    bool SendToGL(GLint nLocation, const GLUniformValue& value);
    void ApplyGeometryParameters(const char* pGeometry, int nGeometryLength);
    void AppendUniformRecords(const char* pszName, GLint nSize, GLenum type);

    int m_nInputPrimitive = 0;
    std::vector<GLUniformRecord> m_uniforms;
    std::string m_infoLog;
};
