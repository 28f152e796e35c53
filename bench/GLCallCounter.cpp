// The counting thunks and the import-table patch behind GLCallCounter.
#include "GLCallCounter.h"

#include <algorithm>
#include <cstring>

namespace
{
// One counted function. The code comes first: "inc dword ptr [nCount]" then
// "jmp dword ptr [pTarget]", with absolute addresses, as this is a 32-bit executable.
#pragma pack(push, 1)
struct Thunk
{
    unsigned char abIncrement[2];
    // The operand of the inc, so it must directly follow the two opcode bytes. Packing to one byte
    // keeps the code at offsets 0 to 11: 2 + 4 bytes of inc, then 2 + 4 bytes of jmp.
    volatile LONG* pnCount;
    unsigned char abJump[2];
    // The jmp is indirect: its operand is the address of pTarget below, not the address of the
    // function itself.
    void** ppTarget;
    volatile LONG nCount;
    void* pTarget;
    char szName[64];
};
#pragma pack(pop)

constexpr size_t kMaxThunks = 1024;
// One block for every thunk, made by Install. It must stay where it is, as patched import slots
// and handed-out function pointers lead into it.
Thunk* g_pThunks = nullptr;
size_t g_nThunks = 0;

typedef PROC(WINAPI* PFNGETPROCADDRESS)(LPCSTR);
PFNGETPROCADDRESS g_pfnGetProcAddress = nullptr;
// Counted apart from the thunks, because wglGetProcAddress is replaced by a function of its own
// that also has to change the result.
volatile LONG g_nGetProcAddressCalls = 0;

// Returns the address to call in place of pTarget. A Thunk starts with its code, so its own
// address serves as the function pointer. Needs the block from Install.
void* CountingThunk(const char* pszName, void* pTarget)
{
    // Asking again for the same name and target gives the same thunk, so its calls add up in one
    // counter. Two names that share one address keep separate counters.
    for (size_t i = 0; i < g_nThunks; ++i)
        if (g_pThunks[i].pTarget == pTarget && std::strcmp(g_pThunks[i].szName, pszName) == 0)
            return &g_pThunks[i];
    // With the table full the function still works through its own address, but its calls are not
    // counted.
    if (g_nThunks == kMaxThunks)
        return pTarget;
    Thunk& thunk = g_pThunks[g_nThunks++];
    thunk.abIncrement[0] = 0xFF;
    thunk.abIncrement[1] = 0x05;
    // The instructions hold absolute addresses of this very element, so a thunk cannot be copied
    // or moved once filled in.
    thunk.pnCount = &thunk.nCount;
    thunk.abJump[0] = 0xFF;
    thunk.abJump[1] = 0x25;
    thunk.ppTarget = &thunk.pTarget;
    thunk.nCount = 0;
    thunk.pTarget = pTarget;
    // Copies at most 63 characters; the last byte stays zero because VirtualAlloc hands out zeroed
    // pages.
    std::strncpy(thunk.szName, pszName, sizeof(thunk.szName) - 1);
    // The bytes were written as data and will run as code, so the instruction cache must not keep
    // older contents.
    FlushInstructionCache(GetCurrentProcess(), &thunk, sizeof(thunk));
    return &thunk;
}

// wglGetProcAddress is counted here and hands out counting thunks instead of the driver's functions.
PROC WINAPI CountingGetProcAddress(LPCSTR pszName)
{
    InterlockedIncrement(&g_nGetProcAddressCalls);
    PROC pfn = g_pfnGetProcAddress(pszName);
    // A null result is passed on as null, so a caller can still tell that the driver lacks the
    // function.
    return pfn ? reinterpret_cast<PROC>(CountingThunk(pszName, reinterpret_cast<void*>(pfn))) : nullptr;
}

// Overwrites one import slot. The page may be read-only, so it is made writable for the store and
// then gets its former protection back.
void Patch(ULONG_PTR* pSlot, void* pReplacement)
{
    DWORD dwOld = 0;
    VirtualProtect(pSlot, sizeof(*pSlot), PAGE_READWRITE, &dwOld);
    *pSlot = reinterpret_cast<ULONG_PTR>(pReplacement);
    // dwOld is passed again only because VirtualProtect demands a place for the previous
    // protection.
    VirtualProtect(pSlot, sizeof(*pSlot), dwOld, &dwOld);
}
} // namespace

bool GLCallCounter::Install()
{
    // The pages must be writable and executable at once: each thunk's counter lies beside its code
    // and is incremented while that code runs.
    if (!g_pThunks)
        g_pThunks = static_cast<Thunk*>(
            VirtualAlloc(nullptr, kMaxThunks * sizeof(Thunk), MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (!g_pThunks)
        return false;
    // The module handle of the executable is its load address, to which the offsets in the headers
    // below are added. Imports of other modules are not touched.
    BYTE* pBase = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const IMAGE_NT_HEADERS* pNt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool bFound = false;
    for (const IMAGE_IMPORT_DESCRIPTOR* pImport =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + imports.VirtualAddress);
         pImport->Name; ++pImport)
    {
        if (_stricmp(reinterpret_cast<const char*>(pBase + pImport->Name), "opengl32.dll") != 0)
            continue;
        // Two parallel arrays: OriginalFirstThunk still holds the names, while the loader has
        // overwritten FirstThunk with function addresses. They must advance together, so that each
        // name goes with its slot.
        const IMAGE_THUNK_DATA* pNames = reinterpret_cast<const IMAGE_THUNK_DATA*>(pBase + pImport->OriginalFirstThunk);
        IMAGE_THUNK_DATA* pSlots = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pImport->FirstThunk);
        for (; pNames->u1.AddressOfData; ++pNames, ++pSlots)
        {
            // An import by ordinal has no name to count under, so its slot keeps the driver's
            // address.
            if (IMAGE_SNAP_BY_ORDINAL(pNames->u1.Ordinal))
                continue;
            const char* pszName =
                reinterpret_cast<const char*>(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(pBase + pNames->u1.AddressOfData)->Name);
            void* pTarget = reinterpret_cast<void*>(pSlots->u1.Function);
            if (std::strcmp(pszName, "wglGetProcAddress") == 0)
            {
                // Saved before the slot is patched, since CountingGetProcAddress calls through
                // this pointer.
                g_pfnGetProcAddress = reinterpret_cast<PFNGETPROCADDRESS>(pTarget);
                Patch(&pSlots->u1.Function, reinterpret_cast<void*>(&CountingGetProcAddress));
            }
            else
            {
                Patch(&pSlots->u1.Function, CountingThunk(pszName, pTarget));
            }
            bFound = true;
        }
    }
    return bFound;
}

void GLCallCounter::Reset()
{
    // Only the counters go back to zero; the thunks stay, as callers still hold their addresses.
    for (size_t i = 0; i < g_nThunks; ++i)
        g_pThunks[i].nCount = 0;
    g_nGetProcAddressCalls = 0;
}

long long GLCallCounter::Total() const
{
    long long nTotal = g_nGetProcAddressCalls;
    for (size_t i = 0; i < g_nThunks; ++i)
        nTotal += g_pThunks[i].nCount;
    return nTotal;
}

// Functions with a zero count are left out, so the list adds up to Total as long as no GL call
// comes between the two.
std::vector<std::pair<std::string, long long>> GLCallCounter::Counts() const
{
    std::vector<std::pair<std::string, long long>> counts;
    if (g_nGetProcAddressCalls)
        counts.emplace_back("wglGetProcAddress", g_nGetProcAddressCalls);
    for (size_t i = 0; i < g_nThunks; ++i)
        if (g_pThunks[i].nCount)
            counts.emplace_back(g_pThunks[i].szName, g_pThunks[i].nCount);
    // Functions with equal counts come in no particular order.
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return counts;
}
