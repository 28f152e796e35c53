// Defaults and settings of the simulated driver.
#include "testing/simgl/DriverConfig.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace
{
// Every extension the library reads except the vendor memory ones, so the defaults pass its
// validity test the way a desktop driver does.
const char kDefaultExtensions[] =
    "GL_ARB_multitexture GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader "
    "GL_ARB_vertex_program GL_ARB_fragment_program GL_ARB_vertex_buffer_object "
    "GL_ARB_pixel_buffer_object GL_ARB_occlusion_query GL_ARB_half_float_vertex GL_ARB_half_float_pixel "
    "GL_ARB_texture_float "
    "GL_EXT_framebuffer_object GL_EXT_framebuffer_blit GL_EXT_framebuffer_multisample "
    "GL_EXT_blend_color GL_EXT_blend_minmax GL_EXT_blend_func_separate GL_EXT_blend_equation_separate "
    "GL_EXT_secondary_color GL_EXT_timer_query GL_EXT_draw_instanced GL_EXT_geometry_shader4";

const GLenum kMaxGeometryOutputVertices = 0x8DE0;

// Serves twice: Reset copies it, and SetString takes its keys as the list of names that may be
// set. As a local static it is built on first use, so it is ready even for a DriverConfig
// constructed during static initialisation.
const std::map<GLenum, std::string>& DefaultStrings()
{
    static const std::map<GLenum, std::string> defaults = {
        {GL_VENDOR, "SimGL"},
        {GL_RENDERER, "SimGL Virtual Device"},
        {GL_VERSION, "2.1.0 SimGL"},
        {GL_SHADING_LANGUAGE_VERSION_ARB, "1.20"},
        {GL_EXTENSIONS, kDefaultExtensions},
    };
    return defaults;
}
} // namespace

DriverConfig::DriverConfig()
{
    Reset();
}

// Restores every setting but leaves m_stringPool alone, because pointers handed out by String must
// outlive a reset.
void DriverConfig::Reset()
{
    m_strings = DefaultStrings();
    m_limits = {
        {GL_MAX_TEXTURE_SIZE, 8192},          {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB, 16},
        {GL_MAX_TEXTURE_UNITS_ARB, 8},        {GL_MAX_TEXTURE_IMAGE_UNITS_ARB, 16},
        {GL_MAX_TEXTURE_COORDS_ARB, 8},       {GL_MAX_SAMPLES_EXT, 4},
        {GL_MAX_RENDERBUFFER_SIZE_EXT, 8192}, {GL_MAX_COLOR_ATTACHMENTS_EXT, 8},
        {GL_MAX_VERTEX_ATTRIBS_ARB, 16},      {GL_MAX_MODELVIEW_STACK_DEPTH, 32},
        {GL_MAX_PROJECTION_STACK_DEPTH, 32},  {GL_MAX_TEXTURE_STACK_DEPTH, 10},
        {GL_MAX_ATTRIB_STACK_DEPTH, 16},      {GL_MAX_VIEWPORT_DIMS, 8192},
        {kMaxGeometryOutputVertices, 256},
    };
    // Hidden at first, so a test that wants the AMD memory functions has to reveal them with
    // SetHidden.
    m_hidden = {"wglGetGPUIDsAMD", "wglGetGPUInfoAMD"};
    m_memory[static_cast<int>(SimGLMemory::NvxDedicatedKB)] = 1048576;
    m_memory[static_cast<int>(SimGLMemory::NvxAvailableKB)] = 786432;
    m_memory[static_cast<int>(SimGLMemory::AtiFreeKB)] = 524288;
    m_memory[static_cast<int>(SimGLMemory::AmdGpuRamMB)] = 1024;
    // These two targets are the only ones there are: SetQueryResult can change them but not add
    // another.
    m_queries = {{GL_SAMPLES_PASSED_ARB, {0, 0}}, {GL_TIME_ELAPSED_EXT, {0, 0}}};
    m_queuedErrors.clear();
    m_bReuseNames = false;
    m_nAllocationFailures = 0;
    m_nMakeCurrentFailures = 0;
    m_dwMakeCurrentError = 0;
    m_faults.clear();
}

const GLubyte* DriverConfig::String(GLenum name)
{
    const auto it = m_strings.find(name);
    if (it == m_strings.end())
        return nullptr;
    // The elements of a std::set do not move, so c_str() stays good through later inserts and
    // through changes to m_strings. Equal texts share one element, so going back to an earlier
    // value gives the earlier pointer again.
    return reinterpret_cast<const GLubyte*>(m_stringPool.insert(it->second).first->c_str());
}

bool DriverConfig::SetString(GLenum name, const char* pszValue)
{
    const auto itDefault = DefaultStrings().find(name);
    if (itDefault == DefaultStrings().end())
        return false;
    m_strings[name] = pszValue ? pszValue : itDefault->second;
    return true;
}

// Compares whole words, so GL_EXT_blend_func is not found inside GL_EXT_blend_func_separate. The
// at() call finds its key because Reset installs it and nothing removes it.
bool DriverConfig::HasExtension(const char* pszName) const
{
    std::istringstream words(m_strings.at(GL_EXTENSIONS));
    std::string word;
    while (words >> word)
        if (word == pszName)
            return true;
    return false;
}

bool DriverConfig::HasPixelBuffers() const
{
    // atof stops at the second dot: "2.1.0 SimGL" reads as 2.1 and passes, "2.0.6" reads as 2.0
    // and does not.
    return HasExtension("GL_ARB_pixel_buffer_object") || HasExtension("GL_EXT_pixel_buffer_object") ||
           std::atof(m_strings.at(GL_VERSION).c_str()) >= 2.1;
}

// Returns true only when the list changed: adding a name already there or removing an absent one
// gives false, as does a null or empty name.
bool DriverConfig::SetExtension(const char* pszName, bool bPresent)
{
    if (!pszName || !*pszName || HasExtension(pszName) == bPresent)
        return false;
    std::string& extensions = m_strings[GL_EXTENSIONS];
    if (bPresent)
    {
        extensions += (extensions.empty() ? "" : " ") + std::string(pszName);
        return true;
    }
    // Removal rebuilds the list word by word, so every copy of the name goes and single spaces
    // remain between the others.
    std::istringstream words(extensions);
    std::string word, rest;
    while (words >> word)
        if (word != pszName)
            rest += (rest.empty() ? "" : " ") + word;
    extensions = rest;
    return true;
}

bool DriverConfig::Limit(GLenum name, GLint* pnValue) const
{
    const auto it = m_limits.find(name);
    if (it == m_limits.end())
        return false;
    *pnValue = it->second;
    return true;
}

// An unknown limit reads as 0 here; callers that must tell it from a real 0 use the other
// overload.
GLint DriverConfig::Limit(GLenum name) const
{
    GLint nValue = 0;
    Limit(name, &nValue);
    return nValue;
}

bool DriverConfig::SetLimit(GLenum name, GLint nValue)
{
    // Only limits installed by Reset can be changed; an unknown name is refused, not added.
    const auto it = m_limits.find(name);
    if (it == m_limits.end())
        return false;
    it->second = nValue;
    return true;
}

int DriverConfig::TextureUnitCount() const
{
    // GL accepts active texture units below the larger of the coordinate-set and image-unit limits.
    const int nUnits = std::max(Limit(GL_MAX_TEXTURE_COORDS_ARB), Limit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB));
    // With the defaults nUnits is max(8, 16) = 16, the fixed-function limit gives max(8, 1) = 8,
    // and the result is 16, under the cap of 64. The inner 1 leaves one unit even when a test sets
    // all these limits to 0.
    return std::min(std::max(nUnits, std::max(Limit(GL_MAX_TEXTURE_UNITS_ARB), 1)), kMaxTextureUnits);
}

bool DriverConfig::IsHidden(const char* pszEntryPoint) const
{
    return m_hidden.count(pszEntryPoint) != 0;
}

void DriverConfig::SetHidden(const char* pszEntryPoint, bool bHidden)
{
    if (!pszEntryPoint)
        return;
    if (bHidden)
        m_hidden.insert(pszEntryPoint);
    else
        m_hidden.erase(pszEntryPoint);
}

GLint DriverConfig::Memory(SimGLMemory kind) const
{
    return m_memory[static_cast<int>(kind)];
}

void DriverConfig::SetMemory(SimGLMemory kind, GLint nValue)
{
    const int nKind = static_cast<int>(kind);
    // The value may come from an arbitrary int cast to the enum, so the index is checked against
    // the four elements of m_memory.
    if (nKind >= 0 && nKind < 4)
        m_memory[nKind] = nValue;
}

bool DriverConfig::QueryResult(GLenum target, GLint64EXT* pnValue, int* pnPendingReads) const
{
    const auto it = m_queries.find(target);
    if (it == m_queries.end())
        return false;
    *pnValue = it->second.nValue;
    *pnPendingReads = it->second.nPendingReads;
    return true;
}

bool DriverConfig::SetQueryResult(GLenum target, GLint64EXT nValue, int nPendingReads)
{
    const auto it = m_queries.find(target);
    // A negative countdown is refused and the earlier setting stays.
    if (it == m_queries.end() || nPendingReads < 0)
        return false;
    it->second = QuerySetting{nValue, nPendingReads};
    return true;
}

void DriverConfig::QueueError(GLenum error)
{
    m_queuedErrors.push_back(error);
}

bool DriverConfig::TakeQueuedError(GLenum* pError)
{
    if (m_queuedErrors.empty())
        return false;
    *pError = m_queuedErrors.front();
    m_queuedErrors.pop_front();
    return true;
}

void DriverConfig::FailAllocations(int nCount)
{
    // Clamped because TakeAllocationFailure counts down and stops only at exactly 0; a negative
    // count would go on failing.
    m_nAllocationFailures = std::max(nCount, 0);
}

bool DriverConfig::TakeAllocationFailure()
{
    if (m_nAllocationFailures == 0)
        return false;
    --m_nAllocationFailures;
    return true;
}

void DriverConfig::FailMakeCurrent(int nCount, DWORD dwError)
{
    // Count and error code are replaced together, so failures left from an earlier call also
    // report the new code.
    m_nMakeCurrentFailures = std::max(nCount, 0);
    m_dwMakeCurrentError = dwError;
}

bool DriverConfig::TakeMakeCurrentFailure(DWORD* pdwError)
{
    if (m_nMakeCurrentFailures == 0)
        return false;
    --m_nMakeCurrentFailures;
    *pdwError = m_dwMakeCurrentError;
    return true;
}

void DriverConfig::SetFault(const char* pszFunction, int nCount)
{
    if (!pszFunction)
        return;
    if (nCount > 0)
        m_faults[pszFunction] = nCount;
    else
        m_faults.erase(pszFunction);
}

// Uses up one fault. With a count of 2 the next two calls return true, the second erases the
// entry, and the third finds none; entries in m_faults therefore always hold a positive count.
bool DriverConfig::TakeFault(const char* pszFunction)
{
    const auto it = m_faults.find(pszFunction);
    if (it == m_faults.end())
        return false;
    if (--it->second == 0)
        m_faults.erase(it);
    return true;
}
