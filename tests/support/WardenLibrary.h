// Warden.dll loaded the way a plug-in loads it: LoadLibrary, then its exports looked up by name.
#pragma once

#include "Warden.h"

#include <windows.h>

// Owns one load of the library and looks up an export by name at each call. The pointers it
// returns lead into the module, so they must not be used after Unload or the destructor.
class WardenLibrary
{
public:
    explicit WardenLibrary(const char* pszPath = "Warden.dll") : m_hModule(LoadLibraryA(pszPath)) {}
    ~WardenLibrary() { Unload(); }

    // A copy would free the same module handle a second time.
    WardenLibrary(const WardenLibrary&) = delete;
    WardenLibrary& operator=(const WardenLibrary&) = delete;

    bool IsLoaded() const { return m_hModule != nullptr; }
    HMODULE Module() const { return m_hModule; }

    void Unload()
    {
        if (m_hModule)
            FreeLibrary(m_hModule);
        // Clearing the handle turns a second Unload, such as the destructor's after an explicit
        // one, into a no-op.
        m_hModule = nullptr;
    }

    IContextWarden* ContextWarden() const
    {
        // The looked-up address is called at once, so the library must be loaded; check IsLoaded
        // first.
        return Export<PFN_GetContextWarden>("GetContextWarden")();
    }

    IGlobalLogger* Logger() const { return Export<PFN_GetGlobalLogger>("GetGlobalLogger")(); }

    // Adds a reference, as GetResourceWarden does.
    IResourceWardenExternalContext* ResourceWarden() const
    {
        return static_cast<IResourceWardenExternalContext*>(Export<PFN_GetResourceWarden>("GetResourceWarden")());
    }

private:
    template <typename Function>
    Function Export(const char* pszName) const
    {
        // The step through void* avoids compiler warnings about casting between unrelated function
        // pointer types.
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(m_hModule, pszName)));
    }

    HMODULE m_hModule;
};
