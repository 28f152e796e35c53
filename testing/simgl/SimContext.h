// One simulated rendering context: the GL state it owns (error flag, bindings, enables, blend
// state, matrix and attribute stacks, pixel store, query objects, default framebuffer) and the
// GL commands that act on it and on its share group. Each method is the GL function of the same
// name and raises the errors GL defines for it. Used with the driver's lock held, on the thread
// that has the context current.
#pragma once

#include "testing/simgl/DriverConfig.h"
#include "testing/simgl/NameTable.h"
#include "testing/simgl/PixelImage.h"
#include "testing/simgl/PixelTransfer.h"
#include "testing/simgl/QueryObject.h"
#include "testing/simgl/ShareGroup.h"

#include <array>
#include <memory>
#include <set>
#include <vector>

class SimContext
{
public:
    SimContext(DriverConfig* pConfig, int nPixelFormat, bool bDoubleBuffered);
    ~SimContext();
    SimContext(const SimContext&) = delete;
    SimContext& operator=(const SimContext&) = delete;

    // WGL side.
    int PixelFormat() const { return m_nPixelFormat; }
    const std::shared_ptr<ShareGroup>& Group() const { return m_pGroup; }
    void JoinGroup(const std::shared_ptr<ShareGroup>& pGroup);
    DWORD OwnerThread() const { return m_dwOwnerThread; }
    HDC CurrentDC() const { return m_hCurrentDC; }
    // Made current on the calling thread with hDC; the first time, the viewport and the default
    // framebuffer take the size of the window behind hDC, as GL does.
    void Attach(HDC hDC);
    void Detach();
    int QueryCount() const { return m_queries.Count(); }

    // Errors and state queries.
    GLenum GetError();
    const GLubyte* GetString(GLenum name);
    void GetIntegerv(GLenum pname, GLint* pValues);
    void GetFloatv(GLenum pname, GLfloat* pValues);
    void GetDoublev(GLenum pname, GLdouble* pValues);
    void GetBooleanv(GLenum pname, GLboolean* pValues);
    void Enable(GLenum cap, bool bEnable);
    GLboolean IsEnabled(GLenum cap);

    // Textures (SimContextTextures.cpp).
    void GenTextures(GLsizei n, GLuint* pNames);
    void DeleteTextures(GLsizei n, const GLuint* pNames);
    void BindTexture(GLenum target, GLuint nName);
    GLboolean IsTexture(GLuint nName);
    void TexImage2D(GLenum target, GLint nLevel, GLint internalFormat, GLsizei w, GLsizei h, GLint nBorder,
                    GLenum format, GLenum type, const void* pPixels);
    void TexSubImage2D(GLenum target, GLint nLevel, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                       const void* pPixels);
    void GetTexImage(GLenum target, GLint nLevel, GLenum format, GLenum type, void* pPixels);
    // Scalar forms pass one value; bVector tells the vector forms (which alone take a border colour).
    void TexParameter(GLenum target, GLenum pname, const GLfloat* pValues, bool bVector);
    void GetTexParameterfv(GLenum target, GLenum pname, GLfloat* pValues);
    void GetTexParameteriv(GLenum target, GLenum pname, GLint* pValues);
    void GetTexLevelParameteriv(GLenum target, GLint nLevel, GLenum pname, GLint* pValue);
    void ActiveTexture(GLenum unit);
    void MultiTexCoord2f(GLenum unit, GLfloat s, GLfloat t);

    // Pixels and framebuffer contents.
    void PixelStorei(GLenum pname, GLint nValue);
    void ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pPixels);
    void Clear(GLbitfield mask);
    void ClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void ClearDepth(GLdouble dDepth);
    void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void DrawBuffer(GLenum buffer);
    void ReadBuffer(GLenum buffer);

    // Blending.
    void BlendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
    void BlendEquationSeparate(GLenum modeRgb, GLenum modeAlpha);
    void BlendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);

    // Matrices and the attribute stack.
    void MatrixMode(GLenum mode);
    void PushMatrix();
    void PopMatrix();
    void LoadIdentity();
    void LoadMatrixf(const GLfloat* pMatrix);
    void MultMatrixf(const GLfloat* pMatrix);
    void PushAttrib(GLbitfield mask);
    void PopAttrib();

    // Buffer objects (SimContextBuffers.cpp).
    void GenBuffers(GLsizei n, GLuint* pNames);
    void DeleteBuffers(GLsizei n, const GLuint* pNames);
    void BindBuffer(GLenum target, GLuint nName);
    GLboolean IsBuffer(GLuint nName);
    void BufferData(GLenum target, GLsizeiptrARB nSize, const void* pData, GLenum usage);
    void BufferSubData(GLenum target, GLintptrARB nOffset, GLsizeiptrARB nSize, const void* pData);
    void GetBufferSubData(GLenum target, GLintptrARB nOffset, GLsizeiptrARB nSize, void* pData);
    void* MapBuffer(GLenum target, GLenum access);
    GLboolean UnmapBuffer(GLenum target);
    void GetBufferParameteriv(GLenum target, GLenum pname, GLint* pValue);

    // Framebuffers and render buffers (SimContextFramebuffers.cpp).
    void GenFramebuffers(GLsizei n, GLuint* pNames);
    void DeleteFramebuffers(GLsizei n, const GLuint* pNames);
    void BindFramebuffer(GLenum target, GLuint nName);
    GLboolean IsFramebuffer(GLuint nName);
    void FramebufferTexture2D(GLenum target, GLenum attachment, GLenum texTarget, GLuint nTexture, GLint nLevel);
    void FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rbTarget, GLuint nRenderbuffer);
    GLenum CheckFramebufferStatus(GLenum target);
    void GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname, GLint* pValue);
    void GenRenderbuffers(GLsizei n, GLuint* pNames);
    void DeleteRenderbuffers(GLsizei n, const GLuint* pNames);
    void BindRenderbuffer(GLenum target, GLuint nName);
    GLboolean IsRenderbuffer(GLuint nName);
    void RenderbufferStorage(GLenum target, GLsizei nSamples, GLenum internalFormat, GLsizei w, GLsizei h);
    void GetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* pValue);
    void BlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1,
                         GLint dstY1, GLbitfield mask, GLenum filter);

    // Shader and program objects (SimContextShaders.cpp).
    GLhandleARB CreateShaderObject(GLenum type);
    GLhandleARB CreateProgramObject();
    void ShaderSource(GLhandleARB hShader, GLsizei nCount, const GLcharARB** ppStrings, const GLint* pLengths);
    void CompileShader(GLhandleARB hShader);
    void GetObjectParameteriv(GLhandleARB hObject, GLenum pname, GLint* pValue);
    void GetInfoLog(GLhandleARB hObject, GLsizei nMaxLength, GLsizei* pnLength, GLcharARB* pszLog);
    void AttachObject(GLhandleARB hProgram, GLhandleARB hShader);
    void DetachObject(GLhandleARB hProgram, GLhandleARB hShader);
    void DeleteObject(GLhandleARB hObject);
    void LinkProgram(GLhandleARB hProgram);
    void UseProgramObject(GLhandleARB hProgram);
    GLhandleARB GetHandle(GLenum pname);
    void ProgramParameteri(GLhandleARB hProgram, GLenum pname, GLint nValue);
    void GetActiveUniform(GLhandleARB hProgram, GLuint nIndex, GLsizei nMaxLength, GLsizei* pnLength, GLint* pnSize,
                          GLenum* pType, GLcharARB* pszName);
    GLint GetUniformLocation(GLhandleARB hProgram, const GLcharARB* pszName);
    // glUniform{1234}{fi}ARB and glUniformMatrix{234}fvARB: nComponents values per element, nCount
    // elements; bInts tells the integer forms; bMatrix the matrix forms.
    void Uniform(GLint nLocation, GLsizei nCount, GLint nComponents, const GLfloat* pFloats, const GLint* pInts,
                 bool bMatrix, GLboolean bTranspose);
    void GetUniformfv(GLhandleARB hProgram, GLint nLocation, GLfloat* pValues);
    void GetUniformiv(GLhandleARB hProgram, GLint nLocation, GLint* pValues);
    GLint GetAttribLocation(GLhandleARB hProgram, const GLcharARB* pszName);
    void BindAttribLocation(GLhandleARB hProgram, GLuint nIndex, const GLcharARB* pszName);
    void DeletePrograms(GLsizei n, const GLuint* pNames);
    void GetProgramiv(GLenum target, GLenum pname, GLint* pValue);

    // Vertex arrays and drawing: arguments are checked, nothing is rasterised.
    void VertexAttribPointer(GLuint nIndex, GLint nSize, GLenum type, GLsizei nStride);
    void EnableVertexAttribArray(GLuint nIndex);
    void DrawInstanced(GLenum mode, GLsizei nCount, GLenum indexType, GLsizei nInstances);

    // Query objects (SimContextQueries.cpp).
    void GenQueries(GLsizei n, GLuint* pNames);
    void DeleteQueries(GLsizei n, const GLuint* pNames);
    GLboolean IsQuery(GLuint nName);
    void BeginQuery(GLenum target, GLuint nName);
    void EndQuery(GLenum target);
    void GetQueryiv(GLenum target, GLenum pname, GLint* pValue);
    // Shared by the 32- and 64-bit forms; a 32-bit caller clamps.
    bool GetQueryObject(GLuint nName, GLenum pname, GLint64EXT* pnValue);

private:
    static const int kTextureTargets = 5; // 1D, 2D, 3D, cube map, rectangle
    static const int kUnits = DriverConfig::kMaxTextureUnits;
    typedef std::array<GLfloat, 16> Matrix;

    // State that glPushAttrib saves, grouped so glPopAttrib can put back whole attribute groups.
    struct AttribState
    {
        std::set<GLenum> enabled;
        std::array<std::array<bool, kTextureTargets>, kUnits> textureEnabled{};
        int nActiveUnit = 0;
        std::array<std::array<GLuint, kTextureTargets>, kUnits> textureBindings{};
        GLfloat blendColor[4] = {0, 0, 0, 0};
        GLenum blendEquationRgb = GL_FUNC_ADD_EXT;
        GLenum blendEquationAlpha = GL_FUNC_ADD_EXT;
        GLenum blendSrcRgb = GL_ONE;
        GLenum blendDstRgb = GL_ZERO;
        GLenum blendSrcAlpha = GL_ONE;
        GLenum blendDstAlpha = GL_ZERO;
        GLfloat clearColor[4] = {0, 0, 0, 0};
        GLdouble dClearDepth = 1.0;
        GLint viewport[4] = {0, 0, 0, 0};
        GLenum matrixMode = GL_MODELVIEW;
        GLenum drawBuffer = GL_BACK;
        GLenum readBuffer = GL_BACK;
    };

    struct AttribFrame
    {
        GLbitfield mask;
        AttribState state;
    };

    // A state value before conversion to the type the glGet form returns.
    struct StateValue
    {
        int nCount = 0;
        GLdouble values[16] = {};
        bool bColor = false; // normalised colour: integer forms scale it to the full GLint range
    };

    void Raise(GLenum error);
    bool HasExtension(const char* pszName) const { return m_pConfig->HasExtension(pszName); }
    bool StateValues(GLenum pname, StateValue* pValue);
    bool ReadState(GLenum pname, StateValue* pValue);
    bool BindingValue(GLenum pname, StateValue* pValue);
    bool MemoryValue(GLenum pname, StateValue* pValue);
    GLbitfield CapabilityGroup(GLenum cap) const;
    void RestoreAttribs(GLbitfield mask, const AttribState& saved);
    std::vector<Matrix>* CurrentStack();

    static int TextureTargetIndex(GLenum target);
    static GLenum BoundTarget(GLenum bindingName);
    TextureObject* BoundTexture(GLenum target);
    bool CheckImageTarget(GLenum target, GLint nLevel);
    bool TexParameterValues(GLenum target, GLenum pname, GLfloat* pValues, int* pnCount);
    void ForgetTexture(GLuint nName);

    // Pixel transfer through client memory or a bound pixel buffer object: the byte address to
    // use, or null (nothing to transfer, or an error raised) for a transfer of nSpan bytes.
    unsigned char* PixelBufferAddress(GLenum bindingTarget, const void* pPointer, size_t nSpan, bool* pbError);

    GLuint* BufferBinding(GLenum target);
    BufferObject* BoundBuffer(GLenum target);
    BufferObject* BufferForRange(GLenum target, GLintptrARB nOffset, GLsizeiptrARB nSize);

    bool CheckFramebufferTarget(GLenum target);
    void SelectBuffer(bool bDraw, GLenum buffer);
    GLenum SelectedBuffer(bool bDraw);
    GLuint* FramebufferBinding(GLenum target);
    FramebufferObject* BoundFramebuffer(GLenum target);
    bool IsAttachmentPoint(GLenum attachment) const;
    PixelImage* AttachmentImage(const FramebufferObject::Attachment& attachment);
    GLenum FramebufferStatus(GLuint nFramebuffer);
    PixelImage* BufferImage(GLuint nFramebuffer, GLenum buffer);
    PixelImage* DepthImage(GLuint nFramebuffer);
    void DetachFromBound(GLenum type, GLuint nName);

    GlslObject* FindGlsl(GLhandleARB hObject);
    GlslObject* FindProgram(GLhandleARB hObject);
    GlslObject* FindShader(GLhandleARB hObject);
    void ReleaseGlsl(GLhandleARB hObject);
    void SetProgramInUse(GLhandleARB hProgram);
    void LoadUniformDefaults(GlslObject* pProgram);
    void AssignAttributes(GlslObject* pProgram, const std::vector<GlslSource::Declaration>& declarations);
    const GlslObject::Uniform* UniformAt(const GlslObject& program, GLint nLocation) const;
    const GlslObject::Slot* UniformSlot(GLhandleARB hProgram, GLint nLocation);

    QueryObject* ActiveQuery(GLenum target);
    GLuint* ActiveQueryName(GLenum target);

    DriverConfig* m_pConfig;
    int m_nPixelFormat;
    std::shared_ptr<ShareGroup> m_pGroup;
    DWORD m_dwOwnerThread;
    HDC m_hCurrentDC;
    bool m_bEverCurrent;
    GLenum m_error;

    AttribState m_state;
    std::vector<AttribFrame> m_attribStack;
    std::vector<Matrix> m_modelview;
    std::vector<Matrix> m_projection;
    std::array<std::vector<Matrix>, kUnits> m_textureMatrices;
    std::array<std::array<GLfloat, 4>, kUnits> m_texCoords;
    TextureObject m_defaultTextures[kTextureTargets];
    PixelTransfer::Store m_pack;
    PixelTransfer::Store m_unpack;

    GLuint m_arrayBuffer;
    GLuint m_elementBuffer;
    GLuint m_packBuffer;
    GLuint m_unpackBuffer;
    GLuint m_drawFramebuffer;
    GLuint m_readFramebuffer;
    GLuint m_renderbuffer;
    GLhandleARB m_currentProgram;

    NameTable<QueryObject> m_queries;
    GLuint m_activeSamplesQuery;
    GLuint m_activeTimeQuery;

    PixelImage m_defaultColor;
    PixelImage m_defaultDepth;
};
