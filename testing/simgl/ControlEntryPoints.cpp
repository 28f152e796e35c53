// The control API of the simulated driver, exported under the prefix "simgl" and used by tests
// through SimGLControl. Control calls are neither counted nor logged.
#include "testing/simgl/LockGuard.h"
#include "testing/simgl/SimDriver.h"

#include <cstring>

// Lets a test steer the simulated driver and read back what it saw. The functions share one
// pattern: take the driver's lock, then pass the call to its configuration, its call recorder or
// the driver itself. Settings made here are read by the simulated GL calls when they run, so a
// test makes them before the call they should affect. The C linkage and plain parameter types keep
// the exports free of C++ name mangling and classes.
extern "C"
{
    void WINAPI simglReset();
    BOOL WINAPI simglSetString(GLenum name, const char* pszValue);
    BOOL WINAPI simglSetExtension(const char* pszName, BOOL bPresent);
    BOOL WINAPI simglSetLimit(GLenum name, GLint nValue);
    void WINAPI simglHideEntryPoint(const char* pszName, BOOL bHidden);
    void WINAPI simglSetMemory(int nKind, GLint nValue);
    void WINAPI simglQueueError(GLenum error);
    void WINAPI simglFailAllocations(int nCount);
    void WINAPI simglReuseNames(BOOL bReuse);
    void WINAPI simglFailMakeCurrent(int nCount, DWORD dwError);
    void WINAPI simglFaultIn(const char* pszFunction, int nCount);
    BOOL WINAPI simglSetQueryResult(GLenum target, long long nValue, int nPendingReads);
    LONG WINAPI simglCallCount(const char* pszFunction);
    int WINAPI simglCallLog(char* pBuffer, int nSize);
    void WINAPI simglClearCalls();
    int WINAPI simglLiveObjects(int nKind);
    int WINAPI simglLiveContexts();
}

namespace
{
SimDriver& Driver()
{
    return SimDriver::Instance();
}
} // namespace

void WINAPI simglReset()
{
    // The guard has to be a named local: a temporary would end with its own statement, before the
    // work it should cover.
    LockGuard guard(Driver().Lock());
    Driver().Reset();
}

BOOL WINAPI simglSetString(GLenum name, const char* pszValue)
{
    LockGuard guard(Driver().Lock());
    // FALSE tells the test that the driver has no string of that name; a null value brings the
    // default back.
    return Driver().Config().SetString(name, pszValue);
}

BOOL WINAPI simglSetExtension(const char* pszName, BOOL bPresent)
{
    LockGuard guard(Driver().Lock());
    return Driver().Config().SetExtension(pszName, bPresent != FALSE);
}

BOOL WINAPI simglSetLimit(GLenum name, GLint nValue)
{
    LockGuard guard(Driver().Lock());
    return Driver().Config().SetLimit(name, nValue);
}

void WINAPI simglHideEntryPoint(const char* pszName, BOOL bHidden)
{
    LockGuard guard(Driver().Lock());
    Driver().Config().SetHidden(pszName, bHidden != FALSE);
}

void WINAPI simglSetMemory(int nKind, GLint nValue)
{
    LockGuard guard(Driver().Lock());
    // The kind crosses the DLL boundary as a plain int; SetMemory ignores one outside its table.
    Driver().Config().SetMemory(static_cast<SimGLMemory>(nKind), nValue);
}

void WINAPI simglQueueError(GLenum error)
{
    LockGuard guard(Driver().Lock());
    Driver().Config().QueueError(error);
}

void WINAPI simglFailAllocations(int nCount)
{
    LockGuard guard(Driver().Lock());
    // Replaces whatever count an earlier call left rather than adding to it; zero or less cancels
    // the pending failures.
    Driver().Config().FailAllocations(nCount);
}

void WINAPI simglReuseNames(BOOL bReuse)
{
    LockGuard guard(Driver().Lock());
    Driver().Config().SetNameReuse(bReuse != FALSE);
}

void WINAPI simglFailMakeCurrent(int nCount, DWORD dwError)
{
    LockGuard guard(Driver().Lock());
    Driver().Config().FailMakeCurrent(nCount, dwError);
}

void WINAPI simglFaultIn(const char* pszFunction, int nCount)
{
    LockGuard guard(Driver().Lock());
    // A count of zero or less removes the fault for that function.
    Driver().Config().SetFault(pszFunction, nCount);
}

BOOL WINAPI simglSetQueryResult(GLenum target, long long nValue, int nPendingReads)
{
    LockGuard guard(Driver().Lock());
    return Driver().Config().SetQueryResult(target, nValue, nPendingReads);
}

LONG WINAPI simglCallCount(const char* pszFunction)
{
    LockGuard guard(Driver().Lock());
    // Counts go on past the log's line limit, so this can exceed the number of lines simglCallLog
    // returns.
    return Driver().Recorder().Count(pszFunction);
}

int WINAPI simglCallLog(char* pBuffer, int nSize)
{
    // Returns the size the whole log needs, terminator included; copies it only when it fits.
    LockGuard guard(Driver().Lock());
    const std::string text = Driver().Recorder().LogText();
    // A log holding only "glEnd()" and its line feed has 8 characters, so 9 bytes are needed.
    const int nNeeded = static_cast<int>(text.size()) + 1;
    // A buffer that is too small is left untouched, so the caller must compare the result with its
    // size before reading the buffer.
    if (pBuffer && nSize >= nNeeded)
        std::memcpy(pBuffer, text.c_str(), static_cast<size_t>(nNeeded));
    return nNeeded;
}

void WINAPI simglClearCalls()
{
    LockGuard guard(Driver().Lock());
    Driver().Recorder().Clear();
}

int WINAPI simglLiveObjects(int nKind)
{
    LockGuard guard(Driver().Lock());
    return Driver().LiveObjects(static_cast<SimGLObject>(nKind));
}

int WINAPI simglLiveContexts()
{
    LockGuard guard(Driver().Lock());
    return Driver().LiveContexts();
}
