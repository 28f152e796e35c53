// Warden.dll loaded and freed again and again in one process, as by a host that loads and unloads
// plug-ins for hours: bare, and with a context, a texture and a buffer made and given back. Each round's
// last FreeLibrary unmaps the library at once; after a few warm-up rounds nothing the process holds may
// grow: handles, TLS indexes, GDI and USER objects, the invisible windows and their classes, and
// private bytes beyond a small fixed tolerance.
#include "support/CommittedMemory.h"
#include "support/InvisibleWindows.h"
#include "support/WardenLibrary.h"

#include <gtest/gtest.h>

#include <psapi.h>
#include <winternl.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
const int kRounds = 200;
const int kWarmUpRounds = 5;
const SIZE_T kPrivateBytesTolerance = 1024 * 1024;
const GLenum kStaticDraw = 0x88E4; // GL_STATIC_DRAW
// An unload with objects still held ends the window thread in the system's code, after the library
// is gone; a thread that takes longer than this is stuck.
const DWORD kThreadEndTimeoutMs = 10000;

// One entry of the system handle table (SystemHandleInformation).
struct HandleEntry
{
    USHORT nProcessId;
    USHORT nCreatorBackTraceIndex;
    UCHAR nObjectType;
    UCHAR nAttributes;
    USHORT nHandle;
    PVOID pObject;
    ULONG nGrantedAccess;
};

struct HandleTable
{
    ULONG nCount;
    HandleEntry entries[1];
};

// Wine answers GetProcessHandleCount with 0 whatever the process holds, so the handles are also
// counted in the system's handle table, which Wine keeps.
ULONG CountHandlesInSystemTable()
{
    const NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
    std::vector<BYTE> buffer(1 << 16);
    NTSTATUS status;
    ULONG nNeeded = 0;
    while ((status = NtQuerySystemInformation(SystemHandleInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), &nNeeded)) == kInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return 0;
    const HandleTable* pTable = reinterpret_cast<const HandleTable*>(buffer.data());
    ULONG nOwn = 0;
    for (ULONG i = 0; i < pTable->nCount; ++i)
        nOwn += pTable->entries[i].nProcessId == static_cast<USHORT>(GetCurrentProcessId());
    return nOwn;
}

// A copy of a runtime that keeps one TLS index per load makes the process run out of them.
ULONG CountFreeTlsIndexes()
{
    std::vector<DWORD> taken;
    for (DWORD dwIndex; (dwIndex = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(dwIndex);
    for (DWORD dwIndex : taken)
        TlsFree(dwIndex);
    return static_cast<ULONG>(taken.size());
}

// The invisible windows seen while the library was loaded: their classes, with the module they belong
// to, over all rounds, and the threads that made them, held open until they have ended.
class SeenWindows
{
public:
    SeenWindows() = default;
    ~SeenWindows() { CloseThreads(); }

    SeenWindows(const SeenWindows&) = delete;
    SeenWindows& operator=(const SeenWindows&) = delete;

    // Notes the invisible windows there are now; false when there is none.
    bool Note()
    {
        const std::vector<HWND> windows = FindInvisibleWindows();
        for (HWND hWnd : windows)
        {
            m_classes.insert({reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hWnd, GWLP_HINSTANCE)), ClassNameOf(hWnd)});
            NoteThread(GetWindowThreadProcessId(hWnd, nullptr));
        }
        return !windows.empty();
    }

    ULONG CountRegisteredClasses() const
    {
        ULONG nRegistered = 0;
        for (const auto& seenClass : m_classes)
        {
            WNDCLASSEXA wc = {};
            wc.cbSize = sizeof(wc);
            nRegistered += GetClassInfoExA(seenClass.first, seenClass.second.c_str(), &wc) != FALSE;
        }
        return nRegistered;
    }

    // Whether every thread noted since the last call has ended; their handles are closed either way, so
    // that they are not counted among the process's.
    bool WaitForThreadsToEnd()
    {
        bool bEnded = true;
        for (const auto& thread : m_threads)
            bEnded = WaitForSingleObject(thread.second, kThreadEndTimeoutMs) == WAIT_OBJECT_0 && bEnded;
        CloseThreads();
        return bEnded;
    }

private:
    void NoteThread(DWORD dwThreadId)
    {
        if (m_threads.count(dwThreadId))
            return;
        if (HANDLE hThread = OpenThread(SYNCHRONIZE, FALSE, dwThreadId))
            m_threads[dwThreadId] = hThread;
    }

    void CloseThreads()
    {
        for (const auto& thread : m_threads)
            CloseHandle(thread.second);
        m_threads.clear();
    }

    std::set<std::pair<HINSTANCE, std::string>> m_classes;
    std::map<DWORD, HANDLE> m_threads;
};

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    return counters.PrivateUsage;
}

BOOL CALLBACK CountWindowOfThisProcess(HWND hWnd, LPARAM lParam)
{
    *reinterpret_cast<ULONG*>(lParam) += IsOfThisProcess(hWnd);
    return TRUE;
}

ULONG CountTopLevelWindows()
{
    ULONG nWindows = 0;
    EnumWindows(CountWindowOfThisProcess, reinterpret_cast<LPARAM>(&nWindows));
    return nWindows;
}

// What the process holds, read between rounds while the library is not loaded.
struct Figures
{
    ULONG nHandles;          // GetProcessHandleCount
    ULONG nTableHandles;     // this process's entries in the system handle table
    ULONG nFreeTlsIndexes;
    ULONG nGdiObjects;       // GetGuiResources, a stub that answers 0 under Wine
    ULONG nUserObjects;
    ULONG nTopLevelWindows;  // of this process
    ULONG nInvisibleWindows;
    ULONG nRegisteredClasses; // of the invisible window classes seen so far
    SIZE_T nPrivateBytes;
    SIZE_T nCommittedPrivate;
};

Figures ReadFigures(const SeenWindows& seen)
{
    Figures figures = {};
    DWORD dwHandles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &dwHandles);
    figures.nHandles = dwHandles;
    figures.nTableHandles = CountHandlesInSystemTable();
    figures.nFreeTlsIndexes = CountFreeTlsIndexes();
    figures.nGdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    figures.nUserObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    figures.nTopLevelWindows = CountTopLevelWindows();
    figures.nInvisibleWindows = static_cast<ULONG>(FindInvisibleWindows().size());
    figures.nRegisteredClasses = seen.CountRegisteredClasses();
    figures.nPrivateBytes = PrivateBytes();
    figures.nCommittedPrivate = CommittedPrivateMemory();
    return figures;
}

// Prints the figures after the warm-up and after the last round, and checks that none grew.
void PrintAndCompare(const char* pszRounds, const Figures& first, const Figures& last)
{
    struct Counter
    {
        const char* pszName;
        ULONG nFirst;
        ULONG nLast;
        bool bCountsWhatIsFree; // shrinks, rather than grows, when something leaks
    };
    const Counter counters[] = {
        {"GetProcessHandleCount", first.nHandles, last.nHandles, false},
        {"handle table entries", first.nTableHandles, last.nTableHandles, false},
        {"free TLS indexes", first.nFreeTlsIndexes, last.nFreeTlsIndexes, true},
        {"GDI objects", first.nGdiObjects, last.nGdiObjects, false},
        {"USER objects", first.nUserObjects, last.nUserObjects, false},
        {"top-level windows", first.nTopLevelWindows, last.nTopLevelWindows, false},
        {"invisible windows", first.nInvisibleWindows, last.nInvisibleWindows, false},
        {"invisible classes registered", first.nRegisteredClasses, last.nRegisteredClasses, false},
    };
    std::printf("%s, after round %d and after round %d:\n", pszRounds, kWarmUpRounds, kRounds);
    for (const Counter& c : counters)
    {
        std::printf("  %-30s %8lu %8lu\n", c.pszName, c.nFirst, c.nLast);
        if (c.bCountsWhatIsFree)
            EXPECT_GE(c.nLast, c.nFirst) << pszRounds << ": " << c.pszName;
        else
            EXPECT_LE(c.nLast, c.nFirst) << pszRounds << ": " << c.pszName;
    }
    struct Memory
    {
        const char* pszName;
        SIZE_T nFirst;
        SIZE_T nLast;
    };
    const Memory memory[] = {
        {"private bytes (KB)", first.nPrivateBytes, last.nPrivateBytes},
        {"committed private memory (KB)", first.nCommittedPrivate, last.nCommittedPrivate},
    };
    for (const Memory& m : memory)
    {
        std::printf("  %-30s %8lu %8lu\n", m.pszName, static_cast<unsigned long>(m.nFirst / 1024),
                    static_cast<unsigned long>(m.nLast / 1024));
        EXPECT_LE(m.nLast, m.nFirst + kPrivateBytesTolerance) << pszRounds << ": " << m.pszName;
    }
    std::fflush(stdout);
}

// Runs kRounds rounds, each of which loads and frees the library and is false when it failed. The
// readings wait for the rounds' window threads to end, as they may after an unload with objects held.
void RunRounds(const char* pszRounds, const std::function<bool(SeenWindows&)>& round)
{
    SeenWindows seen;
    // The first reading opens what the readings themselves keep open.
    Figures first = ReadFigures(seen);
    int nStillMapped = 0;
    for (int i = 1; i <= kRounds; ++i)
    {
        ASSERT_TRUE(round(seen)) << pszRounds << ": round " << i;
        nStillMapped += GetModuleHandleA("Warden.dll") != nullptr;
        ASSERT_TRUE(seen.WaitForThreadsToEnd()) << pszRounds << ": round " << i << ": a window thread did not end";
        if (i == kWarmUpRounds)
            first = ReadFigures(seen);
    }
    std::printf("%s: Warden.dll still mapped right after the last FreeLibrary in %d of %d rounds\n", pszRounds,
                nStillMapped, kRounds);
    EXPECT_EQ(0, nStillMapped) << pszRounds << ": rounds after which Warden.dll was still mapped";
    PrintAndCompare(pszRounds, first, ReadFigures(seen));
}

// LoadLibrary, GetResourceWarden, a context of its own made current, a texture and a buffer made and
// given back, the context given back while current and let go of, the last Release, FreeLibrary.
bool RoundWithWork(SeenWindows& seen)
{
    WardenLibrary warden;
    if (!warden.IsLoaded())
        return false;
    IResourceWardenExternalContext* pWarden = warden.ResourceWarden();
    if (!pWarden)
        return false;
    IGLContext* pContext = pWarden->GetSharedContext(GLContext());
    // The context is made on the invisible window, whose class is then checked after every unload.
    bool bWorked = pContext && pContext->MakeCurrent() && seen.Note();
    if (bWorked)
    {
        TextureHandle texture = pWarden->CreateTexture(pContext, "", 64, 32, PF_BGRA8, nullptr, 0, 0, nullptr);
        IGLBuffer2* pBuffer = pWarden->CreateBuffer(pContext, "", 4096, kStaticDraw, 0, nullptr);
        bWorked = texture.pTexture && pBuffer;
        if (texture.pTexture)
            pWarden->ReleaseTexture(&texture);
        bWorked = pBuffer && pWarden->ReleaseBuffer(pBuffer) && bWorked;
    }
    if (pContext)
        pWarden->ReleaseSharedContext(pContext);
    wglMakeCurrent(nullptr, nullptr);
    const ULONG nLeft = pWarden->Release();
    return bWorked && nLeft == 0;
}
// The same work, but nothing is given back: the unload itself must take the context, the texture, the
// buffer and the window with it.
bool RoundLeavingEverythingHeld(SeenWindows& seen)
{
    WardenLibrary warden;
    IResourceWardenExternalContext* pWarden = warden.IsLoaded() ? warden.ResourceWarden() : nullptr;
    if (!pWarden)
        return false;
    IGLContext* pContext = pWarden->GetSharedContext(GLContext());
    bool bWorked = pContext && pContext->MakeCurrent() && seen.Note();
    if (bWorked)
    {
        const TextureHandle texture =
            pWarden->CreateTexture(pContext, "", 64, 32, PF_BGRA8, nullptr, 0, 0, nullptr);
        bWorked = texture.pTexture && pWarden->CreateBuffer(pContext, "", 4096, kStaticDraw, 0, nullptr);
    }
    wglMakeCurrent(nullptr, nullptr);
    pWarden->Release();
    return bWorked;
}
} // namespace

TEST(LoadUnloadRounds, BareLoadAndFreeLeaveNothingBehind)
{
    RunRounds("bare LoadLibrary/FreeLibrary", [](SeenWindows&) {
        HMODULE hModule = LoadLibraryA("Warden.dll");
        return hModule && FreeLibrary(hModule);
    });
}

TEST(LoadUnloadRounds, RoundsWithAContextTextureAndBufferLeaveNothingBehind)
{
    RunRounds("context, texture and buffer", RoundWithWork);
}

TEST(LoadUnloadRounds, RoundsThatGiveNothingBackLeaveNothingBehindEither)
{
    RunRounds("context, texture and buffer still held at unload", RoundLeavingEverythingHeld);
}
