// Explaining a failed LoadLibrary. The imports are read from the module mapped without resolving
// them, so that nothing of it runs.
#include "LoadFailure.h"

#include <vector>

namespace
{
// Words a Windows error code and then narrows down its cause: a file that does not exist is
// reported as such, and for ERROR_MOD_NOT_FOUND the module's import table is walked and each DLL
// named there is looked up. FormatMessage allocates the text itself, so it is copied and then
// released with LocalFree. The line break and full stop that system messages end with are cut off,
// since DescribeLoadFailure may append a detail in brackets.
std::string SystemMessage(DWORD dwError)
{
    char* pszText = nullptr;
    const DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, dwError, 0, reinterpret_cast<char*>(&pszText), 0, nullptr);
    std::string sText = dwLength ? std::string(pszText, dwLength) : std::string("no message for it");
    if (pszText)
        LocalFree(pszText);
    while (!sText.empty() && (sText.back() == '\n' || sText.back() == '\r' || sText.back() == ' ' || sText.back() == '.'))
        sText.pop_back();
    return "error " + std::to_string(dwError) + ": " + sText;
}

// The names of the DLLs the module imports directly; empty when it cannot be mapped.
std::vector<std::string> ImportedNames(const std::string& sPath)
{
    std::vector<std::string> names;
    const HMODULE hModule = LoadLibraryExA(sPath.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!hModule)
        return names;
    const BYTE* pBase = reinterpret_cast<const BYTE*>(hModule);
    const IMAGE_DOS_HEADER* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    // The module is mapped as an image, so the addresses in its headers, which are relative to its
    // base, can simply be added to pBase.
    const IMAGE_NT_HEADERS* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without imports has no address here; otherwise the descriptors run up to one whose
    // Name is zero. The names lie inside the mapping, so they are copied into strings before
    // FreeLibrary.
    if (imports.VirtualAddress != 0)
        for (const IMAGE_IMPORT_DESCRIPTOR* pImport =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + imports.VirtualAddress);
             pImport->Name != 0; ++pImport)
            names.push_back(reinterpret_cast<const char*>(pBase + pImport->Name));
    FreeLibrary(hModule);
    return names;
}

// Found where LoadLibrary would look for an import: loaded already, or on the search path.
bool CanBeFound(const std::string& sName)
{
    if (GetModuleHandleA(sName.c_str()))
        return true;
    // Opened as data, the DLL runs no code and its own imports are not resolved, so one that is
    // present but lacks a DLL itself still counts as found.
    const HMODULE hModule = LoadLibraryExA(sName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (hModule)
        FreeLibrary(hModule);
    return hModule != nullptr;
}

std::string MissingImports(const std::string& sPath)
{
    std::string sMissing;
    for (const std::string& sName : ImportedNames(sPath))
        if (!CanBeFound(sName))
            sMissing += (sMissing.empty() ? "" : ", ") + sName;
    return sMissing.empty() ? "a DLL that one of its imports needs is missing"
                            : "it imports " + sMissing + ", which cannot be found";
}
} // namespace

std::string DescribeLoadFailure(const std::string& sPath, DWORD dwError)
{
    const std::string sMessage = SystemMessage(dwError);
    // Asked before the imports, which cannot be read from a file that is not there.
    if (GetFileAttributesA(sPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return sMessage + " (there is no such file)";
    if (dwError == ERROR_MOD_NOT_FOUND)
        return sMessage + " (" + MissingImports(sPath) + ")";
    return sMessage;
}
