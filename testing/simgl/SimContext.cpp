// SimContext: construction, errors, glGet, enables, blending, matrices, the attribute stack,
// pixel store, clearing and reading pixels.
#include "testing/simgl/SimContext.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>

namespace
{
// StateValues and MemoryValue answer these names only while HasExtension reports the extension
// that belongs to them.
const GLenum kMaxGeometryOutputVertices = 0x8DE0;
const GLenum kNvxDedicated = 0x9047;
const GLenum kNvxTotalAvailable = 0x9048;
const GLenum kNvxCurrentAvailable = 0x9049;
const GLenum kNvxEvictionCount = 0x904A;
const GLenum kNvxEvicted = 0x904B;
const GLenum kAtiVboFree = 0x87FB;
const GLenum kAtiTextureFree = 0x87FC;
const GLenum kAtiRenderbufferFree = 0x87FD;

// Capabilities of glEnable other than the per-unit texture targets, with the attribute group
// that glPushAttrib saves them in besides GL_ENABLE_BIT.
struct Capability
{
    GLenum cap;
    // Must not be 0: CapabilityGroup returns 0 to say that a name is no capability at all.
    GLbitfield group;
};

// This table decides which names Enable and IsEnabled take; a capability without a row raises
// GL_INVALID_ENUM. The last three rows have no group besides GL_ENABLE_BIT, so PopAttrib restores
// them only when that bit was pushed.
const Capability kCapabilities[] = {
    {GL_ALPHA_TEST, GL_COLOR_BUFFER_BIT},
    {GL_BLEND, GL_COLOR_BUFFER_BIT},
    {GL_DITHER, GL_COLOR_BUFFER_BIT},
    {GL_COLOR_LOGIC_OP, GL_COLOR_BUFFER_BIT},
    {GL_DEPTH_TEST, GL_DEPTH_BUFFER_BIT},
    {GL_STENCIL_TEST, GL_STENCIL_BUFFER_BIT},
    {GL_SCISSOR_TEST, GL_SCISSOR_BIT},
    {GL_CULL_FACE, GL_POLYGON_BIT},
    {GL_POLYGON_OFFSET_FILL, GL_POLYGON_BIT},
    {GL_POLYGON_SMOOTH, GL_POLYGON_BIT},
    {GL_LINE_SMOOTH, GL_LINE_BIT},
    {GL_POINT_SMOOTH, GL_POINT_BIT},
    {GL_LIGHTING, GL_LIGHTING_BIT},
    {GL_COLOR_MATERIAL, GL_LIGHTING_BIT},
    {GL_LIGHT0, GL_LIGHTING_BIT},
    {GL_LIGHT1, GL_LIGHTING_BIT},
    {GL_FOG, GL_FOG_BIT},
    {GL_NORMALIZE, GL_TRANSFORM_BIT},
    {GL_MULTISAMPLE_ARB, GL_MULTISAMPLE_BIT_ARB},
    {GL_SAMPLE_ALPHA_TO_COVERAGE_ARB, GL_MULTISAMPLE_BIT_ARB},
    {GL_VERTEX_PROGRAM_ARB, GL_ENABLE_BIT},
    {GL_FRAGMENT_PROGRAM_ARB, GL_ENABLE_BIT},
    {GL_VERTEX_PROGRAM_POINT_SIZE_ARB, GL_ENABLE_BIT},
};

const GLfloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool IsBlendFactor(GLenum factor, bool bSource)
{
    switch (factor)
    {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
    case GL_CONSTANT_COLOR_EXT:
    case GL_ONE_MINUS_CONSTANT_COLOR_EXT:
    case GL_CONSTANT_ALPHA_EXT:
    case GL_ONE_MINUS_CONSTANT_ALPHA_EXT:
        return true;
    // Saturation is defined for the source factor only, so the same name is refused as a
    // destination.
    case GL_SRC_ALPHA_SATURATE:
        return bSource;
    }
    return false;
}

bool IsBlendEquation(GLenum mode)
{
    return mode == GL_FUNC_ADD_EXT || mode == GL_MIN_EXT || mode == GL_MAX_EXT || mode == GL_FUNC_SUBTRACT_EXT ||
           mode == GL_FUNC_REVERSE_SUBTRACT_EXT;
}

GLfloat ClampUnit(GLfloat fValue)
{
    return std::min(std::max(fValue, 0.0f), 1.0f);
}

// The window buffers that SelectBuffer accepts. The right-hand stereo buffers are not among them
// and end in GL_INVALID_ENUM; GL_NONE is tested by the caller, because it is valid for windows and
// framebuffer objects alike.
bool IsWindowBuffer(GLenum buffer)
{
    switch (buffer)
    {
    case GL_FRONT:
    case GL_BACK:
    case GL_LEFT:
    case GL_FRONT_LEFT:
    case GL_BACK_LEFT:
    case GL_FRONT_AND_BACK:
        return true;
    }
    return false;
}
} // namespace

// The configuration is kept as a plain pointer and read by later calls, so it must outlive the
// context. Every context starts in a share group of its own, which JoinGroup may replace. The
// window's images do not exist until the first Attach.
SimContext::SimContext(DriverConfig* pConfig, int nPixelFormat, bool bDoubleBuffered)
    : m_pConfig(pConfig), m_nPixelFormat(nPixelFormat), m_pGroup(std::make_shared<ShareGroup>()), m_dwOwnerThread(0),
      m_hCurrentDC(nullptr), m_bEverCurrent(false), m_error(GL_NO_ERROR), m_arrayBuffer(0), m_elementBuffer(0),
      m_packBuffer(0), m_unpackBuffer(0), m_drawFramebuffer(0), m_readFramebuffer(0), m_renderbuffer(0),
      m_currentProgram(0), m_activeSamplesQuery(0), m_activeTimeQuery(0)
{
    // Each stack starts with one identity matrix, and PopMatrix refuses to remove the last entry.
    // The other matrix methods rely on this when they use back() without testing for an empty
    // stack.
    Matrix identity;
    std::copy(kIdentity, kIdentity + 16, identity.begin());
    m_modelview.assign(1, identity);
    m_projection.assign(1, identity);
    for (std::vector<Matrix>& stack : m_textureMatrices)
        stack.assign(1, identity);
    for (std::array<GLfloat, 4>& coords : m_texCoords)
        coords = {0.0f, 0.0f, 0.0f, 1.0f};
    m_defaultTextures[TextureTargetIndex(GL_TEXTURE_RECTANGLE_ARB)].SetTarget(GL_TEXTURE_RECTANGLE_ARB);
    // GL starts with dithering and multisampling on and the other capabilities off.
    m_state.enabled = {GL_DITHER, GL_MULTISAMPLE_ARB};
    // A single-buffered context has no back buffer, so both drawing and reading start at the
    // front.
    m_state.drawBuffer = m_state.readBuffer = bDoubleBuffered ? GL_BACK : GL_FRONT;
}

SimContext::~SimContext()
{
    // A program deleted while current here goes away with the context.
    SetProgramInUse(0);
}

// Nothing is checked here: a caller that must refuse a context with names of its own has to ask
// ShareGroup::HasObjects first. The previous group is freed when its last holder lets go of it.
void SimContext::JoinGroup(const std::shared_ptr<ShareGroup>& pGroup)
{
    m_pGroup = pGroup;
}

void SimContext::Attach(HDC hDC)
{
    m_dwOwnerThread = GetCurrentThreadId();
    m_hCurrentDC = hDC;
    // Thread and device context change with every call, but the viewport and the window's images
    // are set up only the first time, as GL does for the viewport. A context that is made current
    // again keeps its pixels and does not follow a resized window.
    if (m_bEverCurrent)
        return;
    m_bEverCurrent = true;
    RECT rc = {0, 0, 0, 0};
    const HWND hWnd = WindowFromDC(hDC);
    if (hWnd)
        GetClientRect(hWnd, &rc);
    // A device context without a window leaves the rectangle empty, and a minimised window can
    // have an empty client area. Both then get 1 × 1 images rather than images of size zero.
    const GLsizei nWidth = std::max<GLsizei>(rc.right - rc.left, 1);
    const GLsizei nHeight = std::max<GLsizei>(rc.bottom - rc.top, 1);
    m_state.viewport[2] = nWidth;
    m_state.viewport[3] = nHeight;
    m_defaultColor.Allocate(GL_RGBA8, nWidth, nHeight, 0);
    m_defaultDepth.Allocate(GL_DEPTH_COMPONENT24, nWidth, nHeight, 0);
}

// Only the tie to the thread and device context is cut. State, objects and images stay, so a later
// Attach carries on where the context left off.
void SimContext::Detach()
{
    m_dwOwnerThread = 0;
    m_hCurrentDC = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Errors and state queries

void SimContext::Raise(GLenum error)
{
    // One error flag, kept until read: later errors are dropped meanwhile, as Mesa does.
    if (m_error == GL_NO_ERROR)
        m_error = error;
}

GLenum SimContext::GetError()
{
    // Queued errors from the configuration come first and leave the context's own flag alone. With
    // one queued error and GL_INVALID_ENUM pending, the first call returns the queued one, the
    // second GL_INVALID_ENUM and the third GL_NO_ERROR.
    GLenum error = GL_NO_ERROR;
    if (m_pConfig->TakeQueuedError(&error))
        return error;
    error = m_error;
    m_error = GL_NO_ERROR;
    return error;
}

const GLubyte* SimContext::GetString(GLenum name)
{
    const GLubyte* pszValue = m_pConfig->String(name);
    if (!pszValue)
        Raise(GL_INVALID_ENUM);
    return pszValue;
}

// Doubles as the test for a known capability: Enable, IsEnabled and StateValues read 0 as "not in
// the table".
GLbitfield SimContext::CapabilityGroup(GLenum cap) const
{
    for (const Capability& capability : kCapabilities)
        if (capability.cap == cap)
            return capability.group;
    return 0;
}

void SimContext::Enable(GLenum cap, bool bEnable)
{
    // Texture targets are looked up first because their enables are kept per texture unit and have
    // no row in kCapabilities.
    const int nTarget = TextureTargetIndex(cap);
    if (nTarget >= 0)
    {
        // Fixed-function texture enables exist only for the conventional texture units.
        if (m_state.nActiveUnit >= m_pConfig->Limit(GL_MAX_TEXTURE_UNITS_ARB))
            Raise(GL_INVALID_OPERATION);
        else
            m_state.textureEnabled[m_state.nActiveUnit][nTarget] = bEnable;
        return;
    }
    if (!CapabilityGroup(cap))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    if (bEnable)
        m_state.enabled.insert(cap);
    else
        m_state.enabled.erase(cap);
}

GLboolean SimContext::IsEnabled(GLenum cap)
{
    const int nTarget = TextureTargetIndex(cap);
    if (nTarget >= 0)
        return m_state.textureEnabled[m_state.nActiveUnit][nTarget];
    if (!CapabilityGroup(cap))
    {
        Raise(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    return m_state.enabled.count(cap) ? GL_TRUE : GL_FALSE;
}

// Returns false for a name it does not handle, without raising an error, so that StateValues can
// go on to its other sources.
bool SimContext::BindingValue(GLenum pname, StateValue* pValue)
{
    GLdouble dValue;
    switch (pname)
    {
    case GL_TEXTURE_BINDING_1D:
    case GL_TEXTURE_BINDING_2D:
    case GL_TEXTURE_BINDING_3D:
    case GL_TEXTURE_BINDING_CUBE_MAP_ARB:
    case GL_TEXTURE_BINDING_RECTANGLE_ARB:
        dValue = m_state.textureBindings[m_state.nActiveUnit][TextureTargetIndex(BoundTarget(pname))];
        break;
    case GL_ACTIVE_TEXTURE_ARB:
        dValue = GL_TEXTURE0_ARB + m_state.nActiveUnit;
        break;
    // Reported as unit 0 whatever unit glActiveTexture has selected.
    case GL_CLIENT_ACTIVE_TEXTURE_ARB:
        dValue = GL_TEXTURE0_ARB;
        break;
    case GL_FRAMEBUFFER_BINDING_EXT:
        dValue = m_drawFramebuffer;
        break;
    case GL_READ_FRAMEBUFFER_BINDING_EXT:
        if (!HasExtension("GL_EXT_framebuffer_blit"))
            return false;
        dValue = m_readFramebuffer;
        break;
    case GL_RENDERBUFFER_BINDING_EXT:
        dValue = m_renderbuffer;
        break;
    case GL_ARRAY_BUFFER_BINDING_ARB:
    case GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB:
    case GL_PIXEL_PACK_BUFFER_BINDING_ARB:
    case GL_PIXEL_UNPACK_BUFFER_BINDING_ARB:
    {
        // The query name is turned back into its target so that BufferBinding decides whether
        // there is such a binding; null makes the name count as not handled.
        const GLenum target = pname == GL_ARRAY_BUFFER_BINDING_ARB           ? GL_ARRAY_BUFFER_ARB
                              : pname == GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB ? GL_ELEMENT_ARRAY_BUFFER_ARB
                              : pname == GL_PIXEL_PACK_BUFFER_BINDING_ARB    ? GL_PIXEL_PACK_BUFFER_ARB
                                                                             : GL_PIXEL_UNPACK_BUFFER_ARB;
        const GLuint* pBinding = BufferBinding(target);
        if (!pBinding)
            return false;
        dValue = *pBinding;
        break;
    }
    case GL_CURRENT_PROGRAM:
        dValue = m_currentProgram;
        break;
    default:
        return false;
    }
    pValue->nCount = 1;
    pValue->values[0] = dValue;
    return true;
}

bool SimContext::MemoryValue(GLenum pname, StateValue* pValue)
{
    switch (pname)
    {
    case kNvxDedicated:
    case kNvxTotalAvailable:
    case kNvxCurrentAvailable:
    case kNvxEvictionCount:
    case kNvxEvicted:
        if (!HasExtension("GL_NVX_gpu_memory_info"))
            return false;
        pValue->nCount = 1;
        // Dedicated and total memory are the same configured number, and the two eviction names
        // answer 0.
        pValue->values[0] = pname == kNvxCurrentAvailable ? m_pConfig->Memory(SimGLMemory::NvxAvailableKB)
                            : pname == kNvxDedicated || pname == kNvxTotalAvailable
                                ? m_pConfig->Memory(SimGLMemory::NvxDedicatedKB)
                                : 0;
        return true;
    case kAtiVboFree:
    case kAtiTextureFree:
    case kAtiRenderbufferFree:
        if (!HasExtension("GL_ATI_meminfo"))
            return false;
        // Total free and largest free block of the pool, then the same for auxiliary memory.
        pValue->nCount = 4;
        // Only the first pair is written. The auxiliary pair keeps whatever StateValue was
        // constructed with, although all four values are reported.
        pValue->values[0] = pValue->values[1] = m_pConfig->Memory(SimGLMemory::AtiFreeKB);
        return true;
    }
    return false;
}

// Collects the answer to a glGet query as doubles, which the four typed getters then convert. The
// sources are tried in turn: capabilities, bindings, memory, configured limits, then the context's
// own state. The first that knows the name wins, so a configured limit hides a state value of the
// same name below it. False means that none knew it.
bool SimContext::StateValues(GLenum pname, StateValue* pValue)
{
    if (CapabilityGroup(pname) || TextureTargetIndex(pname) >= 0)
    {
        pValue->nCount = 1;
        pValue->values[0] = IsEnabled(pname);
        return true;
    }
    if (BindingValue(pname, pValue) || MemoryValue(pname, pValue))
        return true;
    GLint nLimit = 0;
    if (m_pConfig->Limit(pname, &nLimit))
    {
        // The configuration may hold a number for these limits even when the extension is switched
        // off; the name must then be unknown all the same.
        if (pname == GL_MAX_SAMPLES_EXT && !HasExtension("GL_EXT_framebuffer_multisample"))
            return false;
        if (pname == kMaxGeometryOutputVertices && !HasExtension("GL_EXT_geometry_shader4"))
            return false;
        // The viewport limit is a width and a height, both answered with the same number: a limit
        // of 4096 reads as 4096, 4096. For other limits the second value is filled in too, but
        // nCount keeps the getters from writing it to the client.
        pValue->nCount = pname == GL_MAX_VIEWPORT_DIMS ? 2 : 1;
        pValue->values[0] = pValue->values[1] = nLimit;
        return true;
    }

    const std::vector<Matrix>* pStack = nullptr;
    const GLfloat* pFloats = nullptr;
    int nFloats = 0;
    switch (pname)
    {
    case GL_BLEND_COLOR_EXT:
        pFloats = m_state.blendColor;
        nFloats = 4;
        // Marks the values as normalised colours, which matters to GetIntegerv alone.
        pValue->bColor = true;
        break;
    case GL_COLOR_CLEAR_VALUE:
        pFloats = m_state.clearColor;
        nFloats = 4;
        pValue->bColor = true;
        break;
    case GL_CURRENT_TEXTURE_COORDS:
        pFloats = m_texCoords[m_state.nActiveUnit].data();
        nFloats = 4;
        break;
    case GL_MODELVIEW_MATRIX:
    case GL_MODELVIEW_STACK_DEPTH:
        pStack = &m_modelview;
        break;
    case GL_PROJECTION_MATRIX:
    case GL_PROJECTION_STACK_DEPTH:
        pStack = &m_projection;
        break;
    case GL_TEXTURE_MATRIX:
    case GL_TEXTURE_STACK_DEPTH:
        pStack = &m_textureMatrices[m_state.nActiveUnit];
        break;
    }
    if (pStack)
    {
        const bool bDepth =
            pname == GL_MODELVIEW_STACK_DEPTH || pname == GL_PROJECTION_STACK_DEPTH || pname == GL_TEXTURE_STACK_DEPTH;
        // The depth counts entries, so an untouched stack answers 1. The matrix queries copy the
        // top entry in its stored column-major order.
        pValue->nCount = bDepth ? 1 : 16;
        if (bDepth)
            pValue->values[0] = static_cast<GLdouble>(pStack->size());
        else
            std::copy(pStack->back().begin(), pStack->back().end(), pValue->values);
        return true;
    }
    if (pFloats)
    {
        pValue->nCount = nFloats;
        std::copy(pFloats, pFloats + nFloats, pValue->values);
        return true;
    }

    GLdouble dValue;
    switch (pname)
    {
    case GL_BLEND_EQUATION_RGB_EXT:
        dValue = m_state.blendEquationRgb;
        break;
    case GL_BLEND_EQUATION_ALPHA_EXT:
        dValue = m_state.blendEquationAlpha;
        break;
    case GL_BLEND_SRC:
    // The older names without a colour suffix answer with the RGB factors, even when the alpha
    // factors were set differently.
    case GL_BLEND_SRC_RGB_EXT:
        dValue = m_state.blendSrcRgb;
        break;
    case GL_BLEND_DST:
    case GL_BLEND_DST_RGB_EXT:
        dValue = m_state.blendDstRgb;
        break;
    case GL_BLEND_SRC_ALPHA_EXT:
        dValue = m_state.blendSrcAlpha;
        break;
    case GL_BLEND_DST_ALPHA_EXT:
        dValue = m_state.blendDstAlpha;
        break;
    case GL_DEPTH_CLEAR_VALUE:
        dValue = m_state.dClearDepth;
        break;
    case GL_MATRIX_MODE:
        dValue = m_state.matrixMode;
        break;
    case GL_ATTRIB_STACK_DEPTH:
        // Unlike the matrix stacks, this one starts empty and answers 0 until the first push.
        dValue = static_cast<GLdouble>(m_attribStack.size());
        break;
    case GL_DRAW_BUFFER:
        dValue = SelectedBuffer(true);
        break;
    case GL_READ_BUFFER:
        dValue = SelectedBuffer(false);
        break;
    case GL_VIEWPORT:
        pValue->nCount = 4;
        std::copy(m_state.viewport, m_state.viewport + 4, pValue->values);
        return true;
    case GL_PACK_ROW_LENGTH:
        dValue = m_pack.nRowLength;
        break;
    case GL_PACK_SKIP_ROWS:
        dValue = m_pack.nSkipRows;
        break;
    case GL_PACK_SKIP_PIXELS:
        dValue = m_pack.nSkipPixels;
        break;
    case GL_PACK_ALIGNMENT:
        dValue = m_pack.nAlignment;
        break;
    case GL_PACK_SWAP_BYTES:
        dValue = m_pack.nSwapBytes;
        break;
    case GL_PACK_LSB_FIRST:
        dValue = m_pack.nLsbFirst;
        break;
    case GL_UNPACK_ROW_LENGTH:
        dValue = m_unpack.nRowLength;
        break;
    case GL_UNPACK_SKIP_ROWS:
        dValue = m_unpack.nSkipRows;
        break;
    case GL_UNPACK_SKIP_PIXELS:
        dValue = m_unpack.nSkipPixels;
        break;
    case GL_UNPACK_ALIGNMENT:
        dValue = m_unpack.nAlignment;
        break;
    case GL_UNPACK_SWAP_BYTES:
        dValue = m_unpack.nSwapBytes;
        break;
    case GL_UNPACK_LSB_FIRST:
        dValue = m_unpack.nLsbFirst;
        break;
    default:
        return false;
    }
    pValue->nCount = 1;
    pValue->values[0] = dValue;
    return true;
}

// The one place where an unknown name becomes GL_INVALID_ENUM. The getters return at once on
// false, so the client's array is left untouched.
bool SimContext::ReadState(GLenum pname, StateValue* pValue)
{
    const bool bKnown = StateValues(pname, pValue);
    if (!bKnown)
        Raise(GL_INVALID_ENUM);
    return bKnown;
}

void SimContext::GetIntegerv(GLenum pname, GLint* pValues)
{
    StateValue value;
    if (!ReadState(pname, &value))
        return;
    for (int i = 0; i < value.nCount; ++i)
    {
        // Normalised colours map 1.0 to the largest integer; everything else rounds.
        const GLdouble dValue = value.bColor ? value.values[i] * 2147483647.0 : value.values[i];
        // The clamp comes before the cast because converting an out-of-range double to GLint is
        // undefined. A clear colour of 0.5 becomes 1073741823.5 and is rounded to 1073741824; a
        // depth clear value of 0.5 is no colour here and rounds to 1.
        pValues[i] = static_cast<GLint>(std::llround(std::min(std::max(dValue, -2147483648.0), 2147483647.0)));
    }
}

void SimContext::GetFloatv(GLenum pname, GLfloat* pValues)
{
    StateValue value;
    if (!ReadState(pname, &value))
        return;
    for (int i = 0; i < value.nCount; ++i)
        pValues[i] = static_cast<GLfloat>(value.values[i]);
}

void SimContext::GetDoublev(GLenum pname, GLdouble* pValues)
{
    StateValue value;
    if (!ReadState(pname, &value))
        return;
    std::copy(value.values, value.values + value.nCount, pValues);
}

void SimContext::GetBooleanv(GLenum pname, GLboolean* pValues)
{
    StateValue value;
    if (!ReadState(pname, &value))
        return;
    for (int i = 0; i < value.nCount; ++i)
        pValues[i] = value.values[i] != 0.0 ? GL_TRUE : GL_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Blending

void SimContext::BlendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha)
{
    // All four factors are checked before the first is stored, so a refused call leaves the blend
    // state as it was.
    if (!IsBlendFactor(srcRgb, true) || !IsBlendFactor(dstRgb, false) || !IsBlendFactor(srcAlpha, true) ||
        !IsBlendFactor(dstAlpha, false))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    m_state.blendSrcRgb = srcRgb;
    m_state.blendDstRgb = dstRgb;
    m_state.blendSrcAlpha = srcAlpha;
    m_state.blendDstAlpha = dstAlpha;
}

void SimContext::BlendEquationSeparate(GLenum modeRgb, GLenum modeAlpha)
{
    if (!IsBlendEquation(modeRgb) || !IsBlendEquation(modeAlpha))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    m_state.blendEquationRgb = modeRgb;
    m_state.blendEquationAlpha = modeAlpha;
}

void SimContext::BlendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    // Clamped when set, so a later query returns the clamped colour: 1.5 reads back as 1.0 and
    // -0.2 as 0.0.
    const GLfloat color[4] = {ClampUnit(r), ClampUnit(g), ClampUnit(b), ClampUnit(a)};
    std::copy(color, color + 4, m_state.blendColor);
}

// ---------------------------------------------------------------------------------------------
// Matrices and the attribute stack

std::vector<SimContext::Matrix>* SimContext::CurrentStack()
{
    // Picks the stack that the matrix calls work on. On null the error has already been raised, so
    // callers just return. Modelview needs no case of its own, because MatrixMode stores only the
    // three known modes.
    switch (m_state.matrixMode)
    {
    case GL_PROJECTION:
        return &m_projection;
    case GL_TEXTURE:
        // Texture matrices exist only for units that have texture coordinates.
        if (m_state.nActiveUnit >= m_pConfig->Limit(GL_MAX_TEXTURE_COORDS_ARB))
        {
            Raise(GL_INVALID_OPERATION);
            return nullptr;
        }
        return &m_textureMatrices[m_state.nActiveUnit];
    }
    return &m_modelview;
}

void SimContext::MatrixMode(GLenum mode)
{
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE)
        Raise(GL_INVALID_ENUM);
    else
        m_state.matrixMode = mode;
}

void SimContext::PushMatrix()
{
    std::vector<Matrix>* pStack = CurrentStack();
    if (!pStack)
        return;
    const GLenum limit = m_state.matrixMode == GL_PROJECTION ? GL_MAX_PROJECTION_STACK_DEPTH
                         : m_state.matrixMode == GL_TEXTURE  ? GL_MAX_TEXTURE_STACK_DEPTH
                                                             : GL_MAX_MODELVIEW_STACK_DEPTH;
    // The limit includes the entry that is there from the start: a limit of 32 allows 31 pushes.
    // The new top is a copy, so the current matrix does not change.
    if (static_cast<GLint>(pStack->size()) >= m_pConfig->Limit(limit))
        Raise(GL_STACK_OVERFLOW);
    else
        pStack->push_back(pStack->back());
}

void SimContext::PopMatrix()
{
    std::vector<Matrix>* pStack = CurrentStack();
    if (!pStack)
        return;
    // The bottom entry has to stay, since the other matrix calls read back() unconditionally.
    if (pStack->size() == 1)
        Raise(GL_STACK_UNDERFLOW);
    else
        pStack->pop_back();
}

void SimContext::LoadIdentity()
{
    LoadMatrixf(kIdentity);
}

void SimContext::LoadMatrixf(const GLfloat* pMatrix)
{
    std::vector<Matrix>* pStack = CurrentStack();
    if (pStack)
        std::copy(pMatrix, pMatrix + 16, pStack->back().begin());
}

void SimContext::MultMatrixf(const GLfloat* pMatrix)
{
    std::vector<Matrix>* pStack = CurrentStack();
    if (!pStack)
        return;
    // The top is copied first because the loops overwrite it while they still need its old values.
    // Element (row, column) is at column * 4 + row, and the new matrix is top × argument, so the
    // argument acts on vertices first. With a top that scales by 2 and a translation of 3 along x,
    // element 12 becomes 2 * 3 = 6.
    const Matrix top = pStack->back();
    for (int nColumn = 0; nColumn < 4; ++nColumn)
        for (int nRow = 0; nRow < 4; ++nRow)
        {
            GLfloat fSum = 0.0f;
            for (int k = 0; k < 4; ++k)
                fSum += top[k * 4 + nRow] * pMatrix[nColumn * 4 + k];
            pStack->back()[nColumn * 4 + nRow] = fSum;
        }
}

void SimContext::PushAttrib(GLbitfield mask)
{
    // The whole state is saved whatever the mask says; the mask is kept beside it and applied by
    // RestoreAttribs when the frame is popped.
    if (static_cast<GLint>(m_attribStack.size()) >= m_pConfig->Limit(GL_MAX_ATTRIB_STACK_DEPTH))
        Raise(GL_STACK_OVERFLOW);
    else
        m_attribStack.push_back(AttribFrame{mask, m_state});
}

void SimContext::PopAttrib()
{
    if (m_attribStack.empty())
    {
        Raise(GL_STACK_UNDERFLOW);
        return;
    }
    // A copy, not a reference: pop_back destroys the element before its contents are used.
    const AttribFrame frame = m_attribStack.back();
    m_attribStack.pop_back();
    RestoreAttribs(frame.mask, frame.state);
}

// Copies back only the groups named by the mask given at push time; everything else keeps its
// current value. A new field in AttribState needs a line here under its group, or PopAttrib will
// not restore it.
void SimContext::RestoreAttribs(GLbitfield mask, const AttribState& saved)
{
    // A capability returns with GL_ENABLE_BIT or with its own group. After a push of
    // GL_DEPTH_BUFFER_BIT, GL_DEPTH_TEST is restored and GL_BLEND is not. It may have been
    // switched either way since the push, hence both insert and erase.
    for (const Capability& capability : kCapabilities)
        if (mask & (GL_ENABLE_BIT | capability.group))
        {
            if (saved.enabled.count(capability.cap))
                m_state.enabled.insert(capability.cap);
            else
                m_state.enabled.erase(capability.cap);
        }
    // This covers the enables of all units, but GL_ENABLE_BIT alone does not bring back the active
    // unit or the bindings.
    if (mask & (GL_ENABLE_BIT | GL_TEXTURE_BIT))
        m_state.textureEnabled = saved.textureEnabled;
    if (mask & GL_TEXTURE_BIT)
    {
        m_state.nActiveUnit = saved.nActiveUnit;
        m_state.textureBindings = saved.textureBindings;
    }
    if (mask & GL_COLOR_BUFFER_BIT)
    {
        std::copy(saved.blendColor, saved.blendColor + 4, m_state.blendColor);
        m_state.blendEquationRgb = saved.blendEquationRgb;
        m_state.blendEquationAlpha = saved.blendEquationAlpha;
        m_state.blendSrcRgb = saved.blendSrcRgb;
        m_state.blendDstRgb = saved.blendDstRgb;
        m_state.blendSrcAlpha = saved.blendSrcAlpha;
        m_state.blendDstAlpha = saved.blendDstAlpha;
        std::copy(saved.clearColor, saved.clearColor + 4, m_state.clearColor);
        // The draw buffer belongs to the colour group, while the read buffer further down belongs
        // to the pixel mode group. Both are the window's selections; a framebuffer object keeps
        // its own, which the attribute stack does not touch.
        m_state.drawBuffer = saved.drawBuffer;
    }
    if (mask & GL_DEPTH_BUFFER_BIT)
        m_state.dClearDepth = saved.dClearDepth;
    if (mask & GL_VIEWPORT_BIT)
        std::copy(saved.viewport, saved.viewport + 4, m_state.viewport);
    if (mask & GL_TRANSFORM_BIT)
        m_state.matrixMode = saved.matrixMode;
    if (mask & GL_PIXEL_MODE_BIT)
        m_state.readBuffer = saved.readBuffer;
}

// ---------------------------------------------------------------------------------------------
// Pixel store, clearing, reading

void SimContext::PixelStorei(GLenum pname, GLint nValue)
{
    // The range tests rely on GL numbering the six names of each direction consecutively and in
    // the same order. GL_PACK_ROW_LENGTH (0x0D02) is thus shifted to GL_UNPACK_ROW_LENGTH
    // (0x0CF2), and one switch serves both stores.
    const bool bPack = pname >= GL_PACK_SWAP_BYTES && pname <= GL_PACK_ALIGNMENT;
    if (!bPack && (pname < GL_UNPACK_SWAP_BYTES || pname > GL_UNPACK_ALIGNMENT))
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    PixelTransfer::Store& store = bPack ? m_pack : m_unpack;
    // The pack names run parallel to the unpack names.
    const GLenum name = bPack ? pname - GL_PACK_SWAP_BYTES + GL_UNPACK_SWAP_BYTES : pname;
    const bool bBadAlignment = nValue != 1 && nValue != 2 && nValue != 4 && nValue != 8;
    // The names from GL_UNPACK_ROW_LENGTH up are lengths and skips, which may be 0 but not
    // negative. The two flags below them take any value, and an alignment must be 1, 2, 4 or 8.
    if ((name == GL_UNPACK_ALIGNMENT && bBadAlignment) ||
        (name != GL_UNPACK_ALIGNMENT && name >= GL_UNPACK_ROW_LENGTH && nValue < 0))
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    switch (name)
    {
    case GL_UNPACK_SWAP_BYTES:
        // Flags are stored as 0 or 1, so a query returns 1 even if the client passed 5.
        store.nSwapBytes = nValue != 0;
        break;
    case GL_UNPACK_LSB_FIRST:
        store.nLsbFirst = nValue != 0;
        break;
    case GL_UNPACK_ROW_LENGTH:
        store.nRowLength = nValue;
        break;
    case GL_UNPACK_SKIP_ROWS:
        store.nSkipRows = nValue;
        break;
    case GL_UNPACK_SKIP_PIXELS:
        store.nSkipPixels = nValue;
        break;
    case GL_UNPACK_ALIGNMENT:
        store.nAlignment = nValue;
        break;
    }
}

void SimContext::ClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    const GLfloat color[4] = {ClampUnit(r), ClampUnit(g), ClampUnit(b), ClampUnit(a)};
    std::copy(color, color + 4, m_state.clearColor);
}

void SimContext::ClearDepth(GLdouble dDepth)
{
    m_state.dClearDepth = std::min(std::max(dDepth, 0.0), 1.0);
}

void SimContext::Viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (w < 0 || h < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    const GLint nMax = m_pConfig->Limit(GL_MAX_VIEWPORT_DIMS);
    // An oversized viewport is cut down without an error, as GL prescribes: with a limit of 4096,
    // a width of 5000 is stored as 4096. The origin is kept as given and may be negative.
    const GLint viewport[4] = {x, y, std::min(w, nMax), std::min(h, nMax)};
    std::copy(viewport, viewport + 4, m_state.viewport);
}

void SimContext::DrawBuffer(GLenum buffer)
{
    SelectBuffer(true, buffer);
}

void SimContext::ReadBuffer(GLenum buffer)
{
    SelectBuffer(false, buffer);
}

// The selection is part of the bound framebuffer object, or of the context while the window is
// bound. Each accepts only its own kind of name: a window buffer with a framebuffer object bound,
// or an attachment without one, is GL_INVALID_OPERATION. GL_NONE suits both.
void SimContext::SelectBuffer(bool bDraw, GLenum buffer)
{
    const GLuint nFramebuffer = bDraw ? m_drawFramebuffer : m_readFramebuffer;
    FramebufferObject* pFramebuffer = BoundFramebuffer(bDraw ? GL_DRAW_FRAMEBUFFER_EXT : GL_READ_FRAMEBUFFER_EXT);
    const GLenum nAttachments = static_cast<GLenum>(m_pConfig->Limit(GL_MAX_COLOR_ATTACHMENTS_EXT));
    // With a limit of 8, attachments 0 to 7 pass; the next one is no window buffer either and so
    // raises GL_INVALID_ENUM.
    const bool bAttachment = buffer >= GL_COLOR_ATTACHMENT0_EXT && buffer < GL_COLOR_ATTACHMENT0_EXT + nAttachments;
    if (!bAttachment && !IsWindowBuffer(buffer) && buffer != GL_NONE)
        Raise(GL_INVALID_ENUM);
    else if (nFramebuffer ? IsWindowBuffer(buffer) : bAttachment)
        Raise(GL_INVALID_OPERATION);
    else if (pFramebuffer)
        (bDraw ? pFramebuffer->drawBuffer : pFramebuffer->readBuffer) = buffer;
    else if (!nFramebuffer)
        (bDraw ? m_state.drawBuffer : m_state.readBuffer) = buffer;
}

// The reading side of SelectBuffer. A bound name without an object answers GL_NONE rather than
// falling back to the window's selection.
GLenum SimContext::SelectedBuffer(bool bDraw)
{
    if (!(bDraw ? m_drawFramebuffer : m_readFramebuffer))
        return bDraw ? m_state.drawBuffer : m_state.readBuffer;
    const FramebufferObject* pFramebuffer = BoundFramebuffer(bDraw ? GL_DRAW_FRAMEBUFFER_EXT : GL_READ_FRAMEBUFFER_EXT);
    return pFramebuffer ? (bDraw ? pFramebuffer->drawBuffer : pFramebuffer->readBuffer) : GL_NONE;
}

void SimContext::Clear(GLbitfield mask)
{
    // Stencil and accumulation bits are legal and raise no error, but no image is filled for them.
    if (mask & ~(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT))
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    // Tested before either image is filled, so an incomplete framebuffer is left entirely
    // unchanged.
    if (FramebufferStatus(m_drawFramebuffer) != GL_FRAMEBUFFER_COMPLETE_EXT)
    {
        Raise(GL_INVALID_FRAMEBUFFER_OPERATION_EXT);
        return;
    }
    PixelImage* pColor = BufferImage(m_drawFramebuffer, SelectedBuffer(true));
    if ((mask & GL_COLOR_BUFFER_BIT) && pColor)
        pColor->Fill(m_state.clearColor);
    PixelImage* pDepth = DepthImage(m_drawFramebuffer);
    // Depth travels in the red component, the same place PixelTransfer uses for it.
    const GLfloat depth[4] = {static_cast<GLfloat>(m_state.dClearDepth), 0.0f, 0.0f, 1.0f};
    if ((mask & GL_DEPTH_BUFFER_BIT) && pDepth)
        pDepth->Fill(depth);
}

// Without a bound buffer the client's pointer comes back as it is, null included, so only *pbError
// tells a failure from a null pointer. An address inside a buffer points into its vector and must
// be used before that storage is resized.
unsigned char* SimContext::PixelBufferAddress(GLenum bindingTarget, const void* pPointer, size_t nSpan, bool* pbError)
{
    *pbError = false;
    BufferObject* pBuffer = BoundBuffer(bindingTarget);
    if (!pBuffer)
        return static_cast<unsigned char*>(const_cast<void*>(pPointer));
    // With a pixel buffer bound the pointer is an offset into its storage.
    const size_t nOffset = reinterpret_cast<size_t>(pPointer);
    // GL forbids pixel transfers with a buffer that is currently mapped. Otherwise the transfer
    // has to end within the storage: at offset 40 in a buffer of 100 bytes, a span of up to 60
    // fits.
    if (pBuffer->bMapped || nOffset + nSpan > pBuffer->data.size())
    {
        Raise(GL_INVALID_OPERATION);
        *pbError = true;
        return nullptr;
    }
    return pBuffer->data.data() + nOffset;
}

// Every check comes before the first write, so a call that raises an error leaves the client's
// memory or the pixel buffer unchanged.
void SimContext::ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pPixels)
{
    if (w < 0 || h < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    const GLenum formatError = PixelTransfer::Check(format, type);
    if (formatError != GL_NO_ERROR)
    {
        Raise(formatError);
        return;
    }
    if (FramebufferStatus(m_readFramebuffer) != GL_FRAMEBUFFER_COMPLETE_EXT)
    {
        Raise(GL_INVALID_FRAMEBUFFER_OPERATION_EXT);
        return;
    }
    // Depth formats ignore the selected read buffer; colour formats follow it.
    const PixelImage* pSource = PixelTransfer::IsDepthFormat(format)
                                    ? DepthImage(m_readFramebuffer)
                                    : BufferImage(m_readFramebuffer, SelectedBuffer(false));
    if (!pSource)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    bool bError = false;
    // Span counts from the pointer itself and so includes the skipped rows and pixels as well as
    // the row padding, which makes the bounds check in PixelBufferAddress cover the whole image.
    unsigned char* pTarget =
        PixelBufferAddress(GL_PIXEL_PACK_BUFFER_ARB, pPixels, PixelTransfer::Span(m_pack, format, type, w, h), &bError);
    // Covers a failed check, whose error is already raised, and a null client pointer. An empty
    // rectangle stops only here, so its bad arguments have still been reported.
    if (!pTarget || w == 0 || h == 0)
        return;
    // The sides are widened before multiplying: 32768 × 32768 × 4 is 4294967296, too much for a
    // 32-bit integer.
    std::vector<GLfloat> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    pSource->Read(x, y, w, h, rgba.data());
    PixelTransfer::Pack(m_pack, format, type, w, h, rgba.data(), true, pTarget);
}
