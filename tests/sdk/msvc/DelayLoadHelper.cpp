// Stands in for the delay-load helper of Microsoft's C runtime (delayimp.lib), which a
// /DELAYLOAD:Warden.dll build calls at the first call of each import: loads the DLL the descriptor
// names once, finds the function the import's slot stands for, by name or ordinal, and fills the
// slot, so later calls go straight to it.
#include <windows.h>

#include <delayimp.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace
{
// lld-link writes the descriptor's addresses relative to the image base.
template <typename T>
T* AtRva(RVA rva)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(&__ImageBase) + rva);
}
} // namespace

extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr pDescriptor, FARPROC* ppfnSlot)
{
    HMODULE* phModule = AtRva<HMODULE>(pDescriptor->rvaHmod);
    if (!*phModule)
        *phModule = LoadLibraryA(AtRva<const char>(pDescriptor->rvaDLLName));
    if (!*phModule)
        return NULL;
    // The name table runs beside the slots: the slot's index is its import's.
    const ptrdiff_t nImport = ppfnSlot - AtRva<FARPROC>(pDescriptor->rvaIAT);
    const IMAGE_THUNK_DATA32& import = AtRva<IMAGE_THUNK_DATA32>(pDescriptor->rvaINT)[nImport];
    const char* pszName =
        IMAGE_SNAP_BY_ORDINAL32(import.u1.Ordinal)
            ? MAKEINTRESOURCEA(IMAGE_ORDINAL32(import.u1.Ordinal))
            : reinterpret_cast<const char*>(AtRva<IMAGE_IMPORT_BY_NAME>(import.u1.AddressOfData)->Name);
    *ppfnSlot = GetProcAddress(*phModule, pszName);
    return *ppfnSlot;
}
