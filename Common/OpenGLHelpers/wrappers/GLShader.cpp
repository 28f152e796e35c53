// GLShader: building the program (compile, geometry parameters from the pragma lines, link), its
// compile and link logs, and its deletion.
#include "Common/OpenGLHelpers/wrappers/GLShader.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLShaderSource.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <climits>
#include <new>

namespace
{
constexpr GLint kDefaultOutputVertices = 3;

// Strips are output kinds only: PRIMITIVE_TRIANGLE_STRIP is refused here, and the caller falls
// back to triangles.
bool IsAcceptedInput(int nCode)
{
    return nCode == GLShaderSource::PRIMITIVE_POINTS || nCode == GLShaderSource::PRIMITIVE_LINES ||
           nCode == GLShaderSource::PRIMITIVE_LINES_ADJACENCY || nCode == GLShaderSource::PRIMITIVE_TRIANGLES ||
           nCode == GLShaderSource::PRIMITIVE_TRIANGLES_ADJACENCY;
}

// The reverse of the input rule: separate lines or triangles cannot be emitted, only points and
// strips.
bool IsAcceptedOutput(int nCode)
{
    return nCode == GLShaderSource::PRIMITIVE_POINTS || nCode == GLShaderSource::PRIMITIVE_LINE_STRIP ||
           nCode == GLShaderSource::PRIMITIVE_TRIANGLE_STRIP;
}

// The decimal number the value begins with. Reading stops at the first character that is not a
// digit, so "12;" is 12 rather than a number made of the semicolon's code; an empty value is 0 and
// a number too large for GL saturates, which GL then refuses.
GLint ParseVertexCount(const char* pValue, int nLength)
{
    long long nCount = 0;
    for (int i = 0; i < nLength && pValue[i] >= '0' && pValue[i] <= '9'; ++i)
    {
        nCount = nCount * 10 + (pValue[i] - '0');
        // Tested after each digit, so the 64-bit count cannot overflow however long the number is:
        // "2147483648" returns INT_MAX at its tenth digit.
        if (nCount > INT_MAX)
            return INT_MAX;
    }
    return static_cast<GLint>(nCount);
}

// The characters before the first line feed, carriage return or NUL.
int FirstLineLength(const char* pSource, int nLength)
{
    // "#version 120" followed by a line feed gives 12. The length is tested before the character,
    // so an unterminated source is not read past its end.
    int n = 0;
    while (n < nLength && pSource[n] != '\n' && pSource[n] != '\r' && pSource[n] != '\0')
        ++n;
    return n;
}

bool AreSourcesUsable(const char* pVertex, int nVertexLength, const char* pFragment, int nFragmentLength,
                      const char* pGeometry, int nGeometryLength)
{
    // GL reads a negative length as "up to the terminator", which an unterminated source does not
    // have, and reads through a null source whatever its length.
    return pVertex && pFragment && nVertexLength >= 0 && nFragmentLength >= 0 && nGeometryLength >= 0 &&
           (nGeometryLength == 0 || pGeometry);
}
} // namespace

bool GLShader::Init(GLContextHolder* pHolder, const char* pVertex, int nVertexLength, const char* pFragment,
                    int nFragmentLength, const char* pGeometry, int nGeometryLength) noexcept
{
    // The refusals down to BeginCreation leave the wrapper untouched, so a program built earlier
    // survives them.
    if (!pHolder || !pHolder->IsValid())
        return false;
    if (pGeometry && !pHolder->m_bGeometryShader4)
        return false;
    if (!AreSourcesUsable(pVertex, nVertexLength, pFragment, nFragmentLength, pGeometry, nGeometryLength))
        return false;
    BeginCreation(pHolder);

    LogScope scope("GLShader::Init");
    GLShader* pPrevious = pHolder->GetCurrentShader();

    GLhandleARB vertex = 0;
    GLhandleARB fragment = 0;
    GLhandleARB geometry = 0;
    const bool bHasGeometry = nGeometryLength != 0;
    // The chain stops at the first failure, and the handles of stages not reached stay 0.
    bool bOk = CompileShader(&vertex, GL_VERTEX_SHADER_ARB, pVertex, nVertexLength) &&
               CompileShader(&fragment, GL_FRAGMENT_SHADER_ARB, pFragment, nFragmentLength) &&
               (!bHasGeometry || CompileShader(&geometry, GL_GEOMETRY_SHADER_EXT, pGeometry, nGeometryLength));
    if (bOk)
    {
        m_nId = glCreateProgramObjectARB();
        glAttachObjectARB(m_nId, vertex);
        glAttachObjectARB(m_nId, fragment);
        if (bHasGeometry)
        {
            glAttachObjectARB(m_nId, geometry);
            ApplyGeometryParameters(pGeometry, nGeometryLength);
        }
        glLinkProgramARB(m_nId);
        bOk = CheckCompilationLog(GL_OBJECT_LINK_STATUS_ARB, m_nId);
    }

    // GL only marks an attached shader object for deletion and frees it with the program, so this
    // can follow the link at once, whether or not it succeeded.
    glDeleteObjectARB(vertex);
    glDeleteObjectARB(fragment);
    if (geometry != 0)
        glDeleteObjectARB(geometry);

    // Uniform locations exist only in a linked program.
    if (bOk)
        bOk = LoadUniforms();
    if (!bOk)
    {
        glDeleteObjectARB(m_nId);
        m_nId = 0;
    }
    pHolder->UseShader(pPrevious);
    m_bCreated = true;
    // CheckErrors stands first so that it also runs after a failed build and, with logging on,
    // reads the errors left pending.
    return CheckErrors() && bOk;
}

void GLShader::ApplyGeometryParameters(const char* pGeometry, int nGeometryLength)
{
    int nInput = GLShaderSource::ParsePragmaPrimitive(pGeometry, nGeometryLength, "CV_INPUT_PRIMITIVE_TYPE");
    int nOutput = GLShaderSource::ParsePragmaPrimitive(pGeometry, nGeometryLength, "CV_OUTPUT_PRIMITIVE_TYPE");
    if (!IsAcceptedInput(nInput))
        nInput = GLShaderSource::PRIMITIVE_TRIANGLES;
    if (!IsAcceptedOutput(nOutput))
        nOutput = GLShaderSource::PRIMITIVE_TRIANGLE_STRIP;
    // Keeps the GLShaderSource code, not the GL value computed below.
    m_nInputPrimitive = nInput;
    const GLint outputGL = static_cast<GLint>(GLShaderSource::GLValueOfPrimitive(nOutput));
    const GLint inputGL = static_cast<GLint>(GLShaderSource::GLValueOfPrimitive(nInput));
    glProgramParameteriEXT(m_nId, GL_GEOMETRY_OUTPUT_TYPE_EXT, outputGL);
    glProgramParameteriEXT(m_nId, GL_GEOMETRY_INPUT_TYPE_EXT, inputGL);

    GLint nVertices = kDefaultOutputVertices;
    const char* pValue = nullptr;
    int nValueLength = 0;
    if (GLShaderSource::FindPragmaValue(pGeometry, nGeometryLength, "CV_MAX_OUTPUT_VERTICES", &pValue, &nValueLength))
        nVertices = ParseVertexCount(pValue, nValueLength);
    glProgramParameteriEXT(m_nId, GL_GEOMETRY_VERTICES_OUT_EXT, nVertices);
}

// The handle is handed back even when compilation fails, so that Init can delete the object.
bool GLShader::CompileShader(GLhandleARB* pHandle, GLenum type, const char* pSource, int nLength)
{
    LogScope scope("GLShader::CompileShader");
    const GLhandleARB handle = glCreateShaderObjectARB(type);
    *pHandle = handle;
    const GLcharARB* pText = pSource;
    const GLint nTextLength = nLength;
    // The explicit length lets the source come without a terminating NUL.
    glShaderSourceARB(handle, 1, &pText, &nTextLength);
    glCompileShaderARB(handle);
    const bool bOk = CheckCompilationLog(GL_OBJECT_COMPILE_STATUS_ARB, handle);
    if (!bOk && g_bDynamicLog)
    {
        LOG_MESSAGE(scope, LOG_WARNING, "Shader source first line:");
        LOG_MESSAGE(scope, LOG_WARNING, "%.*s", FirstLineLength(pSource, nLength), pSource);
    }
    return bOk;
}

bool GLShader::CheckCompilationLog(GLenum statusName, GLhandleARB handle)
{
    LogScope scope("GLShader::CheckCompilationLog");
    GLint nStatus = 0;
    glGetObjectParameterivARB(handle, statusName, &nStatus);
    if (nStatus != 0)
        return true;

    GLint nLength = 0;
    glGetObjectParameterivARB(handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, &nLength);
    LOG_MESSAGE(scope, LOG_WARNING, "Shader compile/link arror. SHADER = %d; LOG_TYPE = %d", static_cast<int>(handle),
                static_cast<int>(statusName));
    if (nLength <= 0)
        return false;
    // Init is noexcept, so an allocation failure that escaped from here would end the process. It
    // costs only the log text; the result is false either way.
    try
    {
        m_infoLog.assign(static_cast<size_t>(nLength), '\0');
    }
    catch (const std::bad_alloc&)
    {
        m_infoLog.clear();
        return false;
    }
    GLsizei nWritten = 0;
    glGetInfoLogARB(handle, nLength, &nWritten, &m_infoLog[0]);
    // Whatever the driver reports as written, the text ends at its terminator within the buffer.
    m_infoLog.resize(std::char_traits<char>::length(m_infoLog.c_str()));
    OutputDebugStringA(m_infoLog.c_str());
    LOG_MESSAGE(scope, LOG_WARNING, "%s", m_infoLog.c_str());
    return false;
}

bool GLShader::DeleteGLObject() noexcept
{
    if (m_nId == 0)
        return true;
    // Teardown may run with another context current, one that may lack the entry point.
    if (!wglGetProcAddress("glDeleteObjectARB"))
        return false;
    m_pContext->DeleteProgram(*this);
    // Swapping with an empty temporary gives the memory back, where clear() may keep the capacity.
    std::vector<GLUniformRecord>().swap(m_uniforms);
    std::string().swap(m_infoLog);
    m_nId = 0;
    m_pContext = nullptr;
    return true;
}
