// The simulated driver's configuration and injected failures: strings, limits, hidden entry
// points, memory figures, query results, queued GL errors, failing allocations and wglMakeCurrent
// calls, faults. Process-wide and read at call time; not locked by itself (the driver's lock is
// held around every use).
#pragma once

#include "testing/simgl/SimGLControl.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <deque>
#include <map>
#include <set>
#include <string>

class DriverConfig
{
public:
    DriverConfig();
    void Reset();

    // The string glGetString returns for name, or null for a name it does not know. Pointers stay
    // valid for the life of the process, whatever is set later.
    const GLubyte* String(GLenum name);
    bool SetString(GLenum name, const char* pszValue);
    bool HasExtension(const char* pszName) const;
    bool SetExtension(const char* pszName, bool bPresent);
    // Pixel pack and unpack bindings: named by ARB_ or EXT_pixel_buffer_object, or core from GL 2.1.
    bool HasPixelBuffers() const;

    // False when name is not a limit the driver reports.
    bool Limit(GLenum name, GLint* pnValue) const;
    GLint Limit(GLenum name) const;
    bool SetLimit(GLenum name, GLint nValue);
    // Texture units the model accepts for glActiveTextureARB, at most kMaxTextureUnits.
    int TextureUnitCount() const;
    static const int kMaxTextureUnits = 64;

    bool IsHidden(const char* pszEntryPoint) const;
    void SetHidden(const char* pszEntryPoint, bool bHidden);

    GLint Memory(SimGLMemory kind) const;
    void SetMemory(SimGLMemory kind, GLint nValue);

    // Result and availability countdown that a query ended on target receives.
    bool QueryResult(GLenum target, GLint64EXT* pnValue, int* pnPendingReads) const;
    bool SetQueryResult(GLenum target, GLint64EXT nValue, int nPendingReads);

    void QueueError(GLenum error);
    bool TakeQueuedError(GLenum* pError);

    void FailAllocations(int nCount);
    bool TakeAllocationFailure();

    void FailMakeCurrent(int nCount, DWORD dwError);
    bool TakeMakeCurrentFailure(DWORD* pdwError);

    // Whether glGen* hands out the lowest free name, deleted ones included.
    bool ReusesNames() const { return m_bReuseNames; }
    void SetNameReuse(bool bReuse) { m_bReuseNames = bReuse; }

    void SetFault(const char* pszFunction, int nCount);
    bool TakeFault(const char* pszFunction);

private:
    struct QuerySetting
    {
        GLint64EXT nValue;
        int nPendingReads;
    };

    std::map<GLenum, std::string> m_strings;
    std::set<std::string> m_stringPool;
    std::map<GLenum, GLint> m_limits;
    std::set<std::string> m_hidden;
    GLint m_memory[4];
    std::map<GLenum, QuerySetting> m_queries;
    std::deque<GLenum> m_queuedErrors;
    int m_nAllocationFailures;
    int m_nMakeCurrentFailures;
    DWORD m_dwMakeCurrentError;
    std::map<std::string, int> m_faults;
    bool m_bReuseNames;
};
