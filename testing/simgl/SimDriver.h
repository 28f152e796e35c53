// The simulated driver as a whole: its lock, configuration, call recorder, pixel formats and the
// WGL side (contexts by handle, the current context of each thread, share groups).
#pragma once

#include "testing/simgl/CallRecorder.h"
#include "testing/simgl/DriverConfig.h"
#include "testing/simgl/PixelFormats.h"
#include "testing/simgl/SimContext.h"

#include <map>
#include <memory>

class SimDriver
{
public:
    static SimDriver& Instance();

    CRITICAL_SECTION* Lock() { return &m_lock; }
    DriverConfig& Config() { return m_config; }
    CallRecorder& Recorder() { return m_recorder; }
    PixelFormats& Formats() { return m_formats; }

    // Counts and logs a call; true when the call is to fault now. Takes the lock itself.
    bool Record(const char* pszFunction, const std::string& args);

    // The rest is used with the lock held. WGL operations set the thread's last error on failure
    // the way Windows does.
    SimContext* CurrentContext();
    HGLRC CurrentHandle();
    HGLRC CreateContext(HDC hDC);
    BOOL DeleteContext(HGLRC hContext);
    BOOL MakeCurrent(HDC hDC, HGLRC hContext);
    BOOL ShareLists(HGLRC hSource, HGLRC hDestination);

    int LiveObjects(SimGLObject kind) const;
    int LiveContexts() const { return static_cast<int>(m_contexts.size()); }
    void Reset();

private:
    SimDriver();
    ~SimDriver();

    SimContext* Find(HGLRC hContext) const;

    CRITICAL_SECTION m_lock;
    DriverConfig m_config;
    CallRecorder m_recorder;
    PixelFormats m_formats;
    std::map<HGLRC, std::unique_ptr<SimContext>> m_contexts;
    UINT_PTR m_nNextHandle;
};
