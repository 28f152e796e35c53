// GLContextHolder: identity, initialisation, validity test and video memory. The binding cache lives
// in BindingRecord, the cached state in GLStateCache.
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

#include "Common/OpenGLHelpers/holder/ContextSwitch.h"
#include "Common/OpenGLHelpers/holder/HostStateSave.h"
#include "Common/OpenGLHelpers/holder/ShareGroup.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
constexpr double kMinimumGLVersion = 1.4;

// glGetString may return null (no current context); the log writes that as "(null)".
const char* GLStringForLog(GLenum name)
{
    const char* pszValue = reinterpret_cast<const char*>(glGetString(name));
    return pszValue ? pszValue : "(null)";
}

// GL writes nothing for a name it rejects, so such a limit reads as 0 and not as stack garbage.
GLint ReadLimit(GLenum name)
{
    GLint nValue = 0;
    glGetIntegerv(name, &nValue);
    return nValue;
}
} // namespace

// The holder refuses state work until Initialize sets m_bValid, and -1 marks video memory that is
// still unknown. Both records receive *this while the holder is under construction, with the
// members declared after them not yet built.
GLContextHolder::GLContextHolder()
    : m_bValid(false), m_stateCache(*this), m_bindings(*this), m_nVideoMemoryKB(-1), m_bExternal(false),
      m_bInitialized(false)
{
}

GLContext* STDMETHODCALLTYPE GLContextHolder::GetContext() noexcept
{
    return &m_context;
}

bool STDMETHODCALLTYPE GLContextHolder::MakeCurrent() noexcept
{
    return ContextSwitch::MakeCurrent(m_context);
}

ARBHelper* STDMETHODCALLTYPE GLContextHolder::GetARBHelper() noexcept
{
    // The holder is itself the extension table by inheritance, so the pointer lives exactly as
    // long as the holder.
    return this;
}

bool STDMETHODCALLTYPE GLContextHolder::Enable(GLenum capability) noexcept
{
    // True means only that the call was issued: unlike the setters that go through Bracketed, no
    // GL error is read here even while logging is on.
    if (!m_bValid)
        return false;
    glEnable(capability);
    return true;
}

bool STDMETHODCALLTYPE GLContextHolder::Disable(GLenum capability) noexcept
{
    if (!m_bValid)
        return false;
    glDisable(capability);
    return true;
}

GLContextHolder::~GLContextHolder()
{
    // The group keeps this raw pointer and hands it to other members' deletes, so it must be gone
    // before the holder dies. The group is null when SetContext never succeeded.
    if (m_pShareGroup)
        m_pShareGroup->Remove(this);
}

bool GLContextHolder::SetContext(const GLContext& context)
{
    if (!context.GetRC())
        return false;
    try
    {
        // Everything that can throw runs before m_context is assigned, so a failed call leaves the
        // old context and group in place.
        JoinShareGroup(std::make_shared<ShareGroup>(context.GetRC()));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_context = context;
    return true;
}

void GLContextHolder::JoinShareGroup(const std::shared_ptr<ShareGroup>& pGroup)
{
    // Add comes first because it may throw; the holder is then still a member of its old group.
    pGroup->Add(this);
    if (m_pShareGroup)
        m_pShareGroup->Remove(this);
    m_pShareGroup = pGroup;
}

GLContextHolder* GLContextHolder::CurrentHolderOfGroup() const
{
    if (wglGetCurrentContext() == m_context.GetRC())
        return const_cast<GLContextHolder*>(this);
    return m_pShareGroup ? m_pShareGroup->HolderOfCurrentContext() : nullptr;
}

int GLContextHolder::VersionFromBuildDate(const char* pszDate)
{
    static const char* const s_apszMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Eleven characters plus a terminator: strncpy never reaches the last zero, so strlen stays in
    // bounds and a longer string is simply cut.
    char szDate[12] = {};
    if (!pszDate)
        return 0;
    std::strncpy(szDate, pszDate, 11);
    if (std::strlen(szDate) < 11)
        return 0;
    // Cutting at 3 and 6 turns "Oct  2 2015" into "Oct", " 2" and "2015" inside the same buffer;
    // atoi skips the padding blank before a one-digit day.
    szDate[3] = '\0';
    szDate[6] = '\0';
    int nMonth = 0;
    // The loop ends at the first match; an unknown month name leaves 0 in the month digits.
    for (int i = 0; i < 12 && nMonth == 0; ++i)
        if (std::strcmp(szDate, s_apszMonths[i]) == 0)
            nMonth = i + 1;
    const int nDay = std::atoi(szDate + 4);
    // Offset 9 skips the century, so 2015 gives 15, and (15 * 100 + 10) * 100 + 2 is 151002.
    const int nYear = std::atoi(szDate + 9);
    return (nYear * 100 + nMonth) * 100 + nDay;
}

bool GLContextHolder::Initialize(bool bExternal)
{
    if (!MakeHostStateSave(bExternal))
        return false;
    // Set before the steps that can still fail, so IsInitialized tells that an attempt got past
    // the save area, not that the context is usable.
    m_bInitialized = true;
    if (!m_context.GetRC())
        return false;
    m_bExternal = bExternal;
    // Loading the table with some other context still current would describe that context, so a
    // refused make-current ends the initialisation; a later Initialize can try again.
    if (!bExternal && !ContextSwitch::MakeCurrent(m_context))
        return false;

    if (g_bDynamicLog)
    {
        LogScope scope("GLContextHolder::Initialize");
        // Update must precede everything below: the limits, the stage reads and the validity test
        // rely on the flags and entry points it fills.
        Update(scope.GetLogger());
        LogContextStrings(scope);
    }
    else
    {
        Update(nullptr);
    }

    m_stateCache.Reset();
    m_bindings.Reset(FindStageLimit());
    FindSizeLimits();
    // Reading the stages switches the active texture unit, which would disturb a host's context.
    // An external holder's record is instead brought in line by SaveHostState, which leaves the
    // host's bindings at 0.
    if (!bExternal)
        ReadStageBindings();

    if (PassesValidityTest())
    {
        m_bValid = true;
    }
    else
    {
        LogScope scope("GLContextHolder::Initialize");
        LOG_MESSAGE(scope, LOG_ERROR, "Context is not valid");
    }

    // Runs for a context that failed the test too, so its memory size can still be reported.
    DetectVideoMemory();
    return m_bValid;
}

void GLContextHolder::LogContextStrings(const LogScope& scope) const
{
    LOG_MESSAGE(scope, LOG_INFO, "Warden version %d, context %s", VersionFromBuildDate(__DATE__),
                m_bExternal ? "external context" : "our context");
    LOG_MESSAGE(scope, LOG_INFO, "Current VENDOR = %s", GLStringForLog(GL_VENDOR));
    LOG_MESSAGE(scope, LOG_INFO, "Current RENDERER = %s", GLStringForLog(GL_RENDERER));
    LOG_MESSAGE(scope, LOG_INFO, "Current VERSION = %s", GLStringForLog(GL_VERSION));
    LOG_MESSAGE(scope, LOG_INFO, "Current SHADING_LANGUAGE_VERSION = %s", GLStringForLog(GL_SHADING_LANGUAGE_VERSION));
    LOG_MESSAGE(scope, LOG_INFO, "Current EXTENSIONS = %s", GLStringForLog(GL_EXTENSIONS));
}

// Sizes beyond these reach a driver that may abort the process rather than raise an error.
void GLContextHolder::FindSizeLimits()
{
    m_nMaxTextureSize = ReadLimit(GL_MAX_TEXTURE_SIZE);
    m_nMaxRenderbufferSize = m_bFramebufferObject ? ReadLimit(GL_MAX_RENDERBUFFER_SIZE_EXT) : 0;
}

int GLContextHolder::FindStageLimit()
{
    GLint nCombined = 0, nCoords = 0, nUnits = 0, nImageUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &nCombined);
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &nCoords);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &nUnits);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &nImageUnits);
    // The combined limit wins when GL reports one. Otherwise a stage needs both a fixed-function
    // unit and an image unit, so the smaller count holds: 4 units and 16 image units give 4
    // stages. The cap below keeps the result within the record's capacity.
    int nMaxTextureStageCount = nCombined != 0 ? nCombined : (nUnits < nImageUnits ? nUnits : nImageUnits);
    if (nMaxTextureStageCount > BindingRecord::kMaxStages)
        nMaxTextureStageCount = BindingRecord::kMaxStages;

    LogScope scope("GLContextHolder::Initialize");
    LOG_MESSAGE(scope, LOG_INFO, "Current GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS = %d", nCombined);
    LOG_MESSAGE(scope, LOG_INFO, "Current GL_MAX_TEXTURE_COORDS = %d", nCoords);
    LOG_MESSAGE(scope, LOG_INFO, "Current GL_MAX_TEXTURE_UNITS = %d", nUnits);
    LOG_MESSAGE(scope, LOG_INFO, "Current GL_MAX_TEXTURE_IMAGE_UNITS = %d", nImageUnits);
    LOG_MESSAGE(scope, LOG_INFO, "Current nMaxTextureStageCount = %d", nMaxTextureStageCount);
    return nMaxTextureStageCount;
}

void GLContextHolder::ReadStageBindings()
{
    // Without ARB_multitexture the context fails the validity test; the records stay cleared.
    if (!glActiveTextureARB)
        return;
    for (int nStage = 0; nStage < m_bindings.StageCount(); ++nStage)
    {
        // GL_TEXTURE_BINDING_2D answers for the active unit only, so each stage has to be selected
        // before its binding is read.
        glActiveTextureARB(GL_TEXTURE0 + nStage);
        GLint nTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nTexture);
        m_bindings.RecordStageTexture(nStage, static_cast<GLuint>(nTexture));
    }
}

bool GLContextHolder::PassesValidityTest() const
{
    return ReadGLVersion() >= kMinimumGLVersion && m_bFramebufferObject && m_bVertexBufferObject && m_bMultitexture &&
           m_bShaderObjects && IsExtensionSupported("GL_ARB_vertex_shader") &&
           IsExtensionSupported("GL_EXT_secondary_color") && m_bBlendColor && m_bBlendEquationSeparate &&
           m_bBlendFuncSeparate && m_bVertexProgram && IsExtensionSupported("GL_ARB_fragment_program");
}

void GLContextHolder::DetectVideoMemory()
{
    const char* pszVendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    if (m_bNVXGpuMemoryInfo)
    {
        // Starts at -1 so that a query that writes nothing still reads as "unknown".
        GLint nDedicatedKB = -1;
        glGetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &nDedicatedKB);
        m_nVideoMemoryKB = nDedicatedKB;
        return;
    }
    const bool bAmdDriver = !pszVendor || std::strstr(pszVendor, "ATI");
    // A figure found earlier is kept. The entry points are tested besides the extension flag
    // because either may be null, and calling one would crash.
    if (m_nVideoMemoryKB != -1 || !m_bGPUAssociationAMD || !bAmdDriver || !wglGetGPUIDsAMD || !wglGetGPUInfoAMD)
        return;
    UINT nGpuId = 0;
    // Asks for a single id, so on a machine with several GPUs only the first one listed is
    // measured.
    if (!wglGetGPUIDsAMD(1, &nGpuId) || nGpuId == 0)
        return;
    // The driver answers in megabytes while the field holds kilobytes: 2048 becomes 2097152.
    UINT anRamMB[4] = {};
    // The call answers the number of values written, and -1 for a refused query: only a positive
    // answer has filled the buffer.
    if (wglGetGPUInfoAMD(nGpuId, WGL_GPU_RAM_AMD, GL_UNSIGNED_INT, 4, anRamMB) > 0)
        m_nVideoMemoryKB = static_cast<int>(anRamMB[0] * 1024);
}

bool STDMETHODCALLTYPE GLContextHolder::GetAvailableVideoMemory(int* pnKilobytes) noexcept
{
    if (!pnKilobytes)
        return false;
    // The flags stay with the table Update loaded, but the queries go to whichever context is
    // current, so this holder's context must be current.
    if (m_bNVXGpuMemoryInfo)
    {
        glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, pnKilobytes);
        return true;
    }
    if (m_bATIMeminfo)
    {
        // This query writes four integers, so it needs its own array; the caller's pointer has
        // room for one. The first is the total free memory in kilobytes.
        GLint anFreeKB[4] = {};
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, anFreeKB);
        *pnKilobytes = anFreeKB[0];
        return true;
    }
    // Neither extension is present: the caller's value is left untouched.
    return false;
}
