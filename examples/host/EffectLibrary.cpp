// Loading an effect DLL and calling it. Its import of Warden.dll binds to the copy the host has already
// loaded.
#include "EffectLibrary.h"

#include "AbortAsFault.h"
#include "FaultNote.h"
#include "LoadFailure.h"
#include "ModuleExport.h"
#include "platform/FaultGuard.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace
{
// Loads one effect DLL, checks the description it gives, and calls its render function under a
// fault guard. Load has to return LOADED before Name, Description or Render is used, since it sets
// the pointers they rely on. CheckDescription turns the first broken rule into a message, and an
// empty message means the description is accepted. The module stays loaded until the destructor,
// even after a failed Load, so the object must outlive every use of its description.
const int kMaxParameters = 64;

// Names end up in options (Effect.parameter=...) and in frames.csv's header.
bool IsName(const char* pszName)
{
    if (!pszName || !*pszName)
        return false;
    for (const char* p = pszName; *p; ++p)
        if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_'))
            return false;
    return true;
}

std::string CheckParameter(const EffectParameter& parameter)
{
    if (!IsName(parameter.pszName))
        return "a parameter's name is not made of letters, digits and underscores";
    const std::string sName = parameter.pszName;
    if (parameter.nType != EFFECT_PARAMETER_FLOAT && parameter.nType != EFFECT_PARAMETER_INT)
        return "parameter " + sName + " has an unknown type";
    // The chained comparison also rejects a minimum above the maximum. A range of 0 to 10 with
    // default 12 fails on 12 <= 10; infinities and NaN are refused before it.
    if (!std::isfinite(parameter.fMinimum) || !std::isfinite(parameter.fMaximum) ||
        !(parameter.fMinimum <= parameter.fDefault && parameter.fDefault <= parameter.fMaximum))
        return "parameter " + sName + "'s default is not within its range";
    return "";
}
} // namespace

EffectLibrary::EffectLibrary(const std::string& sPath)
    : m_sPath(sPath), m_hModule(nullptr), m_pfnRender(nullptr), m_pDescription(nullptr)
{
}

EffectLibrary::~EffectLibrary()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
}

EffectLibrary::LoadResult EffectLibrary::Load(std::string& sError)
{
    m_hModule = LoadLibraryA(m_sPath.c_str());
    if (!m_hModule)
    {
        sError = m_sPath + " cannot be loaded: " + DescribeLoadFailure(m_sPath, GetLastError());
        return BROKEN;
    }
    const PFN_DescribeEffect pfnDescribe = ModuleExport<PFN_DescribeEffect>(m_hModule, EFFECT_DESCRIBE_ENTRY_POINT);
    m_pfnRender = ModuleExport<PFN_RenderEffect>(m_hModule, EFFECT_RENDER_ENTRY_POINT);
    if (!pfnDescribe || !m_pfnRender)
    {
        // Kept apart from BROKEN so that a folder scan can pass over ordinary DLLs lying beside
        // the effects.
        sError = m_sPath + " is not an effect: it does not export " EFFECT_DESCRIBE_ENTRY_POINT " and " EFFECT_RENDER_ENTRY_POINT;
        return NOT_AN_EFFECT;
    }
    m_pDescription = pfnDescribe();
    sError = CheckDescription();
    if (sError.empty())
        return LOADED;
    sError = m_sPath + " describes itself wrongly: " + sError;
    return BROKEN;
}

std::string EffectLibrary::CheckDescription() const
{
    if (!m_pDescription)
        return EFFECT_DESCRIBE_ENTRY_POINT " gave no description";
    // The version is compared before the other fields are read, because their meaning depends on
    // it.
    if (m_pDescription->nInterfaceVersion != EFFECT_INTERFACE_VERSION)
        return "it was built for version " + std::to_string(m_pDescription->nInterfaceVersion) +
               " of the effect interface, the host has version " + std::to_string(EFFECT_INTERFACE_VERSION);
    if (!IsName(m_pDescription->pszName))
        return "its name is not made of letters, digits and underscores";
    // A null list is accepted only with a count of 0; the loop below indexes it without further
    // checks.
    if (m_pDescription->nParameters < 0 || m_pDescription->nParameters > kMaxParameters ||
        (m_pDescription->nParameters > 0 && !m_pDescription->pParameters))
        return "its parameter list is not one of 0 to " + std::to_string(kMaxParameters) + " parameters";
    for (int i = 0; i < m_pDescription->nParameters; ++i)
    {
        const std::string sProblem = CheckParameter(m_pDescription->pParameters[i]);
        if (!sProblem.empty())
            return sProblem;
        // Each name is compared with those before it, which have already passed IsName, so strcmp
        // never gets a null. At the limit of 64 parameters that makes 2016 comparisons.
        for (int j = 0; j < i; ++j)
            if (std::strcmp(m_pDescription->pParameters[i].pszName, m_pDescription->pParameters[j].pszName) == 0)
                return std::string("parameter ") + m_pDescription->pParameters[i].pszName + " is named twice";
    }
    return "";
}

// The outcome has two levels: the guard's return value tells whether the call completed, and only
// then does bRendered tell whether the effect succeeded.
EffectLibrary::Outcome EffectLibrary::Render(const EffectFrame& frame, TextureHandle* pOutput,
                                             std::string& sReason) const
{
    char szReason[EFFECT_REASON_BYTES] = {};
    bool bRendered = false;
    const PFN_RenderEffect pfnRender = m_pfnRender;
    // It stays in scope across the guarded call, so that an abort() inside the effect arrives as a
    // fault, and Aborted() can then tell it from other faults.
    const AbortAsFault abortAsFault;
    FaultNote fault;
    if (!RunFaultGuarded([&] {
            fault.Watch();
            bRendered = pfnRender(&frame, pOutput, szReason);
        }))
    {
        sReason = abortAsFault.Aborted() ? "it aborted (an exception escaped it, or it called abort())"
                                         : fault.Describe();
        return FAULTED;
    }
    // The effect may have filled the whole buffer, so the last byte is forced to null before it is
    // read as a string.
    szReason[EFFECT_REASON_BYTES - 1] = '\0';
    // This text is set after a successful render too, so sReason means something only for FAILED
    // and FAULTED.
    sReason = szReason[0] ? szReason : "it gave no reason";
    return bRendered ? RENDERED : FAILED;
}
