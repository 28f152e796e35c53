// GLShader: the table of active uniforms with their recorded values, the setters that keep equal
// values away from GL, and the remaining IGLShader operations.
#include "Common/OpenGLHelpers/wrappers/GLShader.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
struct UniformKind
{
    GLenum type;
    unsigned nCount;
    bool bFloat;
};

const UniformKind kSettableKinds[] = {
    {GL_FLOAT, 1, true},
    {GL_FLOAT_VEC2_ARB, 2, true},
    {GL_FLOAT_VEC3_ARB, 3, true},
    {GL_FLOAT_VEC4_ARB, 4, true},
    {GL_INT, 1, false},
    {GL_INT_VEC2_ARB, 2, false},
    {GL_INT_VEC3_ARB, 3, false},
    {GL_INT_VEC4_ARB, 4, false},
    {GL_FLOAT_MAT2_ARB, 4, true},
    {GL_FLOAT_MAT3_ARB, 9, true},
    {GL_FLOAT_MAT4_ARB, 16, true},
    {GL_SAMPLER_2D_ARB, 1, false},
};

// Booleans and samplers other than 2D are listed but cannot be set: integers, no values.
UniformKind KindOf(GLenum type)
{
    for (const UniformKind& kind : kSettableKinds)
    {
        if (kind.type == type)
            return kind;
    }
    return {type, 0, false};
}

bool IsMatrix(GLenum type)
{
    return type == GL_FLOAT_MAT2_ARB || type == GL_FLOAT_MAT3_ARB || type == GL_FLOAT_MAT4_ARB;
}

constexpr size_t kMinNameBuffer = 128;
constexpr size_t kNameSlack = 4;

template <typename Value>
GLUniformValue MakeValue(GLenum type, const Value* pValues)
{
    static_assert(sizeof(Value) == sizeof(GLint), "uniform values are 32-bit");
    GLUniformValue value = GLUniformValue::DefaultOf(type);
    std::memcpy(value.anValues, pValues, value.nCount * sizeof(GLint));
    return value;
}
} // namespace

GLUniformValue GLUniformValue::DefaultOf(GLenum type)
{
    GLUniformValue value = {};
    value.nType = type;
    value.nCount = KindOf(type).nCount;
    if (IsMatrix(type))
    {
        const unsigned nSide = value.nCount == 4 ? 2 : value.nCount == 9 ? 3 : 4;
        for (unsigned i = 0; i < nSide; ++i)
            value.afValues[i * (nSide + 1)] = 1.0f;
    }
    return value;
}

bool GLUniformValue::Equals(const GLUniformValue& other) const
{
    if (nType != other.nType)
        return false;
    if (!KindOf(nType).bFloat)
        return std::equal(anValues, anValues + nCount, other.anValues);
    // Bit for bit: any other value, however close, infinities and tiny values included, must reach
    // GL, and a NaN the caller sends again is the same NaN.
    return std::memcmp(afValues, other.afValues, nCount * sizeof afValues[0]) == 0;
}

bool GLShader::LoadUniforms()
{
    m_pContext->UseShader(this);
    GLint nActive = 0;
    GLint nMaxLength = 0;
    glGetObjectParameterivARB(m_nId, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &nActive);
    glGetObjectParameterivARB(m_nId, GL_OBJECT_ACTIVE_UNIFORM_MAX_LENGTH_ARB, &nMaxLength);
    m_uniforms.clear();
    try
    {
        const size_t nLongest = static_cast<size_t>(std::max(nMaxLength, 0));
        std::vector<GLcharARB> name(std::max(nLongest + kNameSlack, kMinNameBuffer));
        for (GLint nIndex = 0; nIndex < nActive; ++nIndex)
        {
            GLint nSize = 0;
            GLenum type = 0;
            name[0] = '\0';
            glGetActiveUniformARB(m_nId, static_cast<GLuint>(nIndex), static_cast<GLsizei>(name.size()), nullptr,
                                  &nSize, &type, name.data());
            name.back() = '\0';
            if (name[0] == '\0' || std::strncmp(name.data(), "gl_", 3) == 0)
                continue;
            AppendUniformRecords(name.data(), nSize, type);
        }
    }
    catch (const std::bad_alloc&)
    {
        m_uniforms.clear();
        return false;
    }
    return true;
}

// GL names an array by its first element ("weights[0]"); the table holds every element by name.
void GLShader::AppendUniformRecords(const char* pszName, GLint nSize, GLenum type)
{
    std::vector<std::string> names;
    if (nSize == 1)
    {
        names.emplace_back(pszName);
    }
    else
    {
        const std::string base(pszName, std::strcspn(pszName, "["));
        for (GLint j = 0; j < nSize; ++j)
            names.push_back(base + "[" + std::to_string(j) + "]");
    }
    for (std::string& recordName : names)
    {
        const GLint nLocation = glGetUniformLocationARB(m_nId, recordName.c_str());
        m_uniforms.push_back({std::move(recordName), nLocation, type, GLUniformValue::DefaultOf(type)});
        // Every settable uniform starts from its default in GL too, whatever the driver left there.
        SendToGL(nLocation, m_uniforms.back().value);
    }
}

bool GLShader::SendToGL(GLint nLocation, const GLUniformValue& value)
{
    const GLint* n = value.anValues;
    const GLfloat* f = value.afValues;
    switch (value.nType)
    {
    case GL_FLOAT:
        glUniform1fARB(nLocation, f[0]);
        return true;
    case GL_FLOAT_VEC2_ARB:
        glUniform2fARB(nLocation, f[0], f[1]);
        return true;
    case GL_FLOAT_VEC3_ARB:
        glUniform3fARB(nLocation, f[0], f[1], f[2]);
        return true;
    case GL_FLOAT_VEC4_ARB:
        glUniform4fARB(nLocation, f[0], f[1], f[2], f[3]);
        return true;
    case GL_INT:
    case GL_SAMPLER_2D_ARB:
        glUniform1iARB(nLocation, n[0]);
        return true;
    case GL_INT_VEC2_ARB:
        glUniform2iARB(nLocation, n[0], n[1]);
        return true;
    case GL_INT_VEC3_ARB:
        glUniform3iARB(nLocation, n[0], n[1], n[2]);
        return true;
    case GL_INT_VEC4_ARB:
        glUniform4iARB(nLocation, n[0], n[1], n[2], n[3]);
        return true;
    case GL_FLOAT_MAT2_ARB:
        glUniformMatrix2fvARB(nLocation, 1, GL_FALSE, f);
        return true;
    case GL_FLOAT_MAT3_ARB:
        glUniformMatrix3fvARB(nLocation, 1, GL_FALSE, f);
        return true;
    case GL_FLOAT_MAT4_ARB:
        glUniformMatrix4fvARB(nLocation, 1, GL_FALSE, f);
        return true;
    default:
        return false;
    }
}

// GL sets a uniform of the program in use on the current context: with another one in use there the
// value would land in that program, and with none GL refuses it, so neither is sent nor recorded. A
// value the program holds already is the program's, whichever is in use.
bool GLShader::IsInUseOnCurrentContext() const
{
    const GLContextHolder* pHolder = CurrentHolder();
    return pHolder && pHolder->GetCurrentShader() == this;
}

bool GLShader::SetUniformValue(const char* pszName, const GLUniformValue& value, bool bForce)
{
    bool bFound = false;
    for (GLUniformRecord& record : m_uniforms)
    {
        if (record.name != pszName)
            continue;
        bFound = true;
        if (record.nType != value.nType)
            continue;
        if (!bForce && value.Equals(record.value))
            continue;
        if (!IsInUseOnCurrentContext() || !SendToGL(record.nLocation, value))
            return false;
        record.value = value;
        return true;
    }
    return bFound;
}

// In use on a context of the share group: recorded, and skipped when recorded, by that context's holder.
bool GLShader::Use() noexcept
{
    GLContextHolder* pHolder = CurrentHolder();
    return pHolder && pHolder->UseShader(this);
}

bool GLShader::SetUniform1i(const char* pszName, int v0) noexcept
{
    const GLint values[] = {v0};
    return pszName && SetUniformValue(pszName, MakeValue(GL_INT, values), false);
}

bool GLShader::SetUniform2i(const char* pszName, int v0, int v1) noexcept
{
    const GLint values[] = {v0, v1};
    return pszName && SetUniformValue(pszName, MakeValue(GL_INT_VEC2_ARB, values), false);
}

bool GLShader::SetUniform3i(const char* pszName, int v0, int v1, int v2) noexcept
{
    const GLint values[] = {v0, v1, v2};
    return pszName && SetUniformValue(pszName, MakeValue(GL_INT_VEC3_ARB, values), false);
}

bool GLShader::SetUniform4i(const char* pszName, int v0, int v1, int v2, int v3) noexcept
{
    const GLint values[] = {v0, v1, v2, v3};
    return pszName && SetUniformValue(pszName, MakeValue(GL_INT_VEC4_ARB, values), false);
}

bool GLShader::SetUniform1f(const char* pszName, float v0) noexcept
{
    const GLfloat values[] = {v0};
    return pszName && SetUniformValue(pszName, MakeValue(GL_FLOAT, values), false);
}

bool GLShader::SetUniform2f(const char* pszName, float v0, float v1) noexcept
{
    const GLfloat values[] = {v0, v1};
    return pszName && SetUniformValue(pszName, MakeValue(GL_FLOAT_VEC2_ARB, values), false);
}

bool GLShader::SetUniform3f(const char* pszName, float v0, float v1, float v2) noexcept
{
    const GLfloat values[] = {v0, v1, v2};
    return pszName && SetUniformValue(pszName, MakeValue(GL_FLOAT_VEC3_ARB, values), false);
}

bool GLShader::SetUniform4f(const char* pszName, float v0, float v1, float v2, float v3) noexcept
{
    const GLfloat values[] = {v0, v1, v2, v3};
    return pszName && SetUniformValue(pszName, MakeValue(GL_FLOAT_VEC4_ARB, values), false);
}

bool GLShader::SetUniformMatrix2(const char* pszName, const float* pValues) noexcept
{
    return pszName && pValues && SetUniformValue(pszName, MakeValue(GL_FLOAT_MAT2_ARB, pValues), false);
}

bool GLShader::SetUniformMatrix3(const char* pszName, const float* pValues) noexcept
{
    return pszName && pValues && SetUniformValue(pszName, MakeValue(GL_FLOAT_MAT3_ARB, pValues), false);
}

bool GLShader::SetUniformMatrix4(const char* pszName, const float* pValues) noexcept
{
    return pszName && pValues && SetUniformValue(pszName, MakeValue(GL_FLOAT_MAT4_ARB, pValues), false);
}

bool GLShader::SetUniformTexture(const char* pszName, IGLTexture* pTexture) noexcept
{
    if (!pszName || !pTexture)
        return false;
    // The texture is bound on a unit of the current context, which must share its names; an empty
    // texture has no stage, and a sampler set to -1 would only raise a GL error later.
    GLTexture* pWrapper = static_cast<GLTexture*>(pTexture);
    GLContextHolder* pHolder = pWrapper->CurrentHolder();
    if (!pHolder || pWrapper->m_nId == 0)
        return false;
    const GLint nStage = pWrapper->BindOn(*pHolder);
    if (nStage < 0)
        return false;
    const GLint values[] = {nStage};
    return SetUniformValue(pszName, MakeValue(GL_SAMPLER_2D_ARB, values), false);
}

unsigned GLShader::GetUniforms(GLUniformInfo* pInfos) noexcept
{
    if (pInfos)
    {
        for (size_t i = 0; i < m_uniforms.size(); ++i)
        {
            GLUniformInfo& info = pInfos[i];
            const size_t nCopy = std::min(m_uniforms[i].name.size(), sizeof info.szName - 1);
            std::memcpy(info.szName, m_uniforms[i].name.data(), nCopy);
            info.szName[nCopy] = '\0';
            info.nType = m_uniforms[i].nType;
        }
    }
    return static_cast<unsigned>(m_uniforms.size());
}

bool GLShader::GetAttribLocation(const char* pszName, int* pnLocation) noexcept
{
    if (!pszName || !pnLocation || m_nId == 0)
        return false;
    const GLint nLocation = glGetAttribLocationARB(m_nId, pszName);
    if (nLocation < 0)
        return false;
    *pnLocation = nLocation;
    return true;
}
