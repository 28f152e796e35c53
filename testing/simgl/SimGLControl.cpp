// Resolves the simulated driver's control functions and wraps them for tests.
#include "testing/simgl/SimGLControl.h"

#include <cstring>

namespace
{
// Finds each control function by name in the opengl32.dll of the process and passes the test's
// calls on through the stored pointers. Resolve folds every lookup into one shared flag, so a
// single missing export, or no module at all, switches the whole object off. Each wrapper tests
// that flag before it touches a pointer, and otherwise does nothing or returns false, 0 or an
// empty list. The settings live in the driver and not in this object, so even the setters are
// const.
template <typename T> void Resolve(HMODULE hModule, const char* pszName, T* ppfn, bool* pbAll)
{
    *ppfn = hModule ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName))) : nullptr;
    *pbAll = *pbAll && *ppfn != nullptr;
}
} // namespace

// m_bLoaded has to start as true because Resolve only ANDs into it: one failed lookup keeps it
// false however many later ones succeed.
SimGLControl::SimGLControl() : m_bLoaded(true)
{
    // GetModuleHandleA neither loads the DLL nor takes a reference to it, so it must be in the
    // process already and stay there as long as the pointers are used.
    const HMODULE hDriver = GetModuleHandleA("opengl32.dll");
    Resolve(hDriver, "simglReset", &m_pfnReset, &m_bLoaded);
    Resolve(hDriver, "simglSetString", &m_pfnSetString, &m_bLoaded);
    Resolve(hDriver, "simglSetExtension", &m_pfnSetExtension, &m_bLoaded);
    Resolve(hDriver, "simglSetLimit", &m_pfnSetLimit, &m_bLoaded);
    Resolve(hDriver, "simglHideEntryPoint", &m_pfnHideEntryPoint, &m_bLoaded);
    Resolve(hDriver, "simglSetMemory", &m_pfnSetMemory, &m_bLoaded);
    Resolve(hDriver, "simglQueueError", &m_pfnQueueError, &m_bLoaded);
    Resolve(hDriver, "simglFailAllocations", &m_pfnFailAllocations, &m_bLoaded);
    Resolve(hDriver, "simglReuseNames", &m_pfnReuseNames, &m_bLoaded);
    Resolve(hDriver, "simglFailMakeCurrent", &m_pfnFailMakeCurrent, &m_bLoaded);
    Resolve(hDriver, "simglFaultIn", &m_pfnFaultIn, &m_bLoaded);
    Resolve(hDriver, "simglSetQueryResult", &m_pfnSetQueryResult, &m_bLoaded);
    Resolve(hDriver, "simglCallCount", &m_pfnCallCount, &m_bLoaded);
    Resolve(hDriver, "simglCallLog", &m_pfnCallLog, &m_bLoaded);
    Resolve(hDriver, "simglClearCalls", &m_pfnClearCalls, &m_bLoaded);
    Resolve(hDriver, "simglLiveObjects", &m_pfnLiveObjects, &m_bLoaded);
    Resolve(hDriver, "simglLiveContexts", &m_pfnLiveContexts, &m_bLoaded);
}

bool SimGLControl::IsLoaded() const
{
    return m_bLoaded;
}

void SimGLControl::Reset() const
{
    if (m_bLoaded)
        m_pfnReset();
}

bool SimGLControl::SetString(GLenum name, const char* pszValue) const
{
    return m_bLoaded && m_pfnSetString(name, pszValue);
}

bool SimGLControl::AddExtension(const char* pszName) const
{
    return m_bLoaded && m_pfnSetExtension(pszName, TRUE);
}

bool SimGLControl::RemoveExtension(const char* pszName) const
{
    return m_bLoaded && m_pfnSetExtension(pszName, FALSE);
}

bool SimGLControl::RemovePixelBuffers() const
{
    // Either name may be absent already.
    RemoveExtension("GL_ARB_pixel_buffer_object");
    RemoveExtension("GL_EXT_pixel_buffer_object");
    // The result tells only whether the version string was accepted; the outcome of the two
    // removals does not enter into it.
    return SetString(GL_VERSION, "2.0 SimGL");
}

bool SimGLControl::SetLimit(GLenum name, GLint nValue) const
{
    return m_bLoaded && m_pfnSetLimit(name, nValue);
}

void SimGLControl::HideEntryPoint(const char* pszName, bool bHidden) const
{
    if (m_bLoaded)
        m_pfnHideEntryPoint(pszName, bHidden ? TRUE : FALSE);
}

void SimGLControl::SetMemory(SimGLMemory kind, GLint nValue) const
{
    // The enumerator's number is what crosses the DLL boundary, so the values in SimGLMemory must
    // stay those the driver expects.
    if (m_bLoaded)
        m_pfnSetMemory(static_cast<int>(kind), nValue);
}

void SimGLControl::QueueError(GLenum error) const
{
    if (m_bLoaded)
        m_pfnQueueError(error);
}

void SimGLControl::FailAllocations(int nCount) const
{
    if (m_bLoaded)
        m_pfnFailAllocations(nCount);
}

void SimGLControl::ReuseNames(bool bReuse) const
{
    if (m_bLoaded)
        m_pfnReuseNames(bReuse ? TRUE : FALSE);
}

void SimGLControl::FailMakeCurrent(int nCount, DWORD dwError) const
{
    if (m_bLoaded)
        m_pfnFailMakeCurrent(nCount, dwError);
}

void SimGLControl::FaultIn(const char* pszFunction, int nCount) const
{
    if (m_bLoaded)
        m_pfnFaultIn(pszFunction, nCount);
}

bool SimGLControl::SetQueryResult(GLenum target, long long nValue, int nPendingReads) const
{
    return m_bLoaded && m_pfnSetQueryResult(target, nValue, nPendingReads);
}

long SimGLControl::CallCount(const char* pszFunction) const
{
    // 0 also stands for a driver that was not found, so a test that expects no calls must check
    // IsLoaded first.
    return m_bLoaded ? m_pfnCallCount(pszFunction) : 0;
}

std::vector<std::string> SimGLControl::CallLog() const
{
    std::vector<std::string> lines;
    if (!m_bLoaded)
        return lines;
    // The log may grow between the two calls when other threads run GL; ask again until it fits.
    std::string text;
    // The call with a null buffer asks for the size. If it says 120 and the second call then says
    // 150, the buffer grows to 150 and is read again. A size of 0 skips the loop, so text[0] is
    // not passed on for an empty string.
    for (int nSize = m_pfnCallLog(nullptr, 0); nSize > static_cast<int>(text.size());
         nSize = m_pfnCallLog(&text[0], static_cast<int>(text.size())))
        text.assign(static_cast<size_t>(nSize), '\0');
    // Cuts the buffer at the first terminator, so that no padding ends up in the last line.
    text.resize(std::strlen(text.c_str()));

    size_t nStart = 0;
    while (nStart < text.size())
    {
        const size_t nEnd = text.find('\n', nStart);
        // "a\nb\n" gives "a" and "b": after the second newline nStart is 4, the size of the text,
        // so no empty line follows. A last line without a newline is taken up to the end.
        lines.push_back(text.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
        nStart = nEnd == std::string::npos ? text.size() : nEnd + 1;
    }
    return lines;
}

void SimGLControl::ClearCalls() const
{
    if (m_bLoaded)
        m_pfnClearCalls();
}

int SimGLControl::LiveObjects(SimGLObject kind) const
{
    return m_bLoaded ? m_pfnLiveObjects(static_cast<int>(kind)) : 0;
}

int SimGLControl::LiveContexts() const
{
    return m_bLoaded ? m_pfnLiveContexts() : 0;
}
