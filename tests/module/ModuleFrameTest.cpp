// The module frame as a plug-in sees it: the export and import tables, the singletons, the reference
// count, the interface-ID tables, unload and reload, thread attach.
#include "support/GLTestWindow.h"
#include "support/InvisibleWindows.h"
#include "support/WardenLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Loads the Warden module through WardenLibrary in each test and checks it from outside. The first
// two tests read the mapped PE image: AtRva turns an image-relative address into a pointer, and
// Directory uses it to walk from the DOS header to the NT headers and a data directory entry. The
// other tests call the getters and compare pointers, reference counts and windows; ReferenceCount
// and EnsureOneInvisibleWindow turn internal state into something that can be compared. The
// resource warden is counted, so tests that take it release it to zero, except the unload test,
// which leaves references held.
template <typename T>
const T* AtRva(HMODULE hModule, DWORD dwRva)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(hModule) + dwRva);
}

// e_lfanew is the offset of the NT headers from the image base, so AtRva can take it like an RVA.
// nEntry must be one of the IMAGE_DIRECTORY_ENTRY constants, as it indexes the fixed DataDirectory
// array directly.
const IMAGE_DATA_DIRECTORY& Directory(HMODULE hModule, int nEntry)
{
    const IMAGE_DOS_HEADER* pDos = AtRva<IMAGE_DOS_HEADER>(hModule, 0);
    const IMAGE_NT_HEADERS* pNt = AtRva<IMAGE_NT_HEADERS>(hModule, pDos->e_lfanew);
    return pNt->OptionalHeader.DataDirectory[nEntry];
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// AddRef and Release are paired, so the count ends where it began, and Release reports the count
// after its own decrement. With two references held, AddRef makes three and the result is 2.
ULONG ReferenceCount(IUnknown* pObject)
{
    pObject->AddRef();
    return pObject->Release();
}

// The window made through IContextWarden, or null when there is not exactly one.
HWND EnsureOneInvisibleWindow(const WardenLibrary& warden)
{
    warden.ContextWarden()->EnsureHiddenWindow();
    std::vector<HWND> windows = FindInvisibleWindows();
    return windows.size() == 1 ? windows[0] : nullptr;
}
} // namespace

TEST(ModuleFrame, ExportsExactlyTheThreeFunctionsByNameAndOrdinal)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    HMODULE hModule = warden.Module();

    const IMAGE_EXPORT_DIRECTORY* pExports =
        AtRva<IMAGE_EXPORT_DIRECTORY>(hModule, Directory(hModule, IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    // With a base of 1, the name-ordinal table holds zero-based indexes: index i is ordinal i + 1,
    // which the lookup by MAKEINTRESOURCEA below depends on.
    EXPECT_EQ(1u, pExports->Base);
    EXPECT_EQ(3u, pExports->NumberOfFunctions);
    ASSERT_EQ(3u, pExports->NumberOfNames);

    // Alphabetical order, because the PE format keeps the export name table sorted for lookup by
    // name.
    const char* const kNames[] = {"GetContextWarden", "GetGlobalLogger", "GetResourceWarden"};
    const DWORD* pNameRvas = AtRva<DWORD>(hModule, pExports->AddressOfNames);
    const WORD* pOrdinals = AtRva<WORD>(hModule, pExports->AddressOfNameOrdinals);
    for (WORD i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(kNames[i], AtRva<char>(hModule, pNameRvas[i]));
        EXPECT_EQ(i, pOrdinals[i]) << kNames[i];
        FARPROC pByName = GetProcAddress(hModule, kNames[i]);
        ASSERT_NE(nullptr, pByName) << kNames[i];
        EXPECT_EQ(pByName, GetProcAddress(hModule, MAKEINTRESOURCEA(i + 1))) << kNames[i];
    }
}

TEST(ModuleFrame, ImportsOnlySystemLibraries)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    HMODULE hModule = warden.Module();

    // Lower case on both sides, since the case of a DLL name in the import table depends on the
    // import library.
    const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
                                           "shell32.dll", "opengl32.dll", "msvcrt.dll"};
    const IMAGE_IMPORT_DESCRIPTOR* pImport =
        AtRva<IMAGE_IMPORT_DESCRIPTOR>(hModule, Directory(hModule, IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    int nLibraries = 0;
    // The descriptor array ends with a zeroed entry, so a zero Name stops the loop.
    for (; pImport->Name; ++pImport, ++nLibraries)
        EXPECT_TRUE(allowed.count(Lower(AtRva<char>(hModule, pImport->Name)))) << AtRva<char>(hModule, pImport->Name);
    // An empty table would pass the loop without a single check.
    EXPECT_GT(nLibraries, 0);
}

TEST(ModuleFrame, UncountedSingletonsAreTheSameOnEveryCallAndCountNothing)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    ASSERT_NE(nullptr, warden.ContextWarden());
    ASSERT_NE(nullptr, warden.Logger());
    EXPECT_EQ(warden.ContextWarden(), warden.ContextWarden());
    EXPECT_EQ(warden.Logger(), warden.Logger());

    IUnknown* const objects[] = {warden.ContextWarden(), warden.Logger()};
    for (IUnknown* pObject : objects)
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(1u, pObject->AddRef());
            EXPECT_EQ(1u, pObject->Release());
            // This Release has no AddRef to match it. A real count would fall to zero or below
            // over the three rounds; these objects keep answering 1.
            EXPECT_EQ(1u, pObject->Release());
        }
}

TEST(ModuleFrame, ResourceWardenCountsReferencesAndFreesAtZero)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWarden* pFirst = warden.ResourceWarden();
    IResourceWarden* pSecond = warden.ResourceWarden();
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(pFirst, pSecond);
    // Each of the two getter calls added a reference to the same object.
    EXPECT_EQ(2u, ReferenceCount(pFirst));

    // The invisible window is what Free lets go of while no context is left.
    ASSERT_NE(nullptr, EnsureOneInvisibleWindow(warden));
    // One reference remains, so the window has to survive this release and go only with the next
    // one.
    EXPECT_EQ(1u, pSecond->Release());
    EXPECT_EQ(1u, FindInvisibleWindows().size());
    EXPECT_EQ(0u, pFirst->Release());
    EXPECT_TRUE(FindInvisibleWindows().empty());

    // Freed, not destroyed: the next caller gets a working manager with one reference.
    IResourceWarden* pAgain = warden.ResourceWarden();
    EXPECT_EQ(pFirst, pAgain);
    EXPECT_EQ(1u, ReferenceCount(pAgain));
    EXPECT_NE(nullptr, EnsureOneInvisibleWindow(warden));
    EXPECT_EQ(0u, pAgain->Release());
    EXPECT_TRUE(FindInvisibleWindows().empty());
}

TEST(ModuleFrame, QueryInterfaceAnswersEachClassesTableAndRefusesOthers)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWarden* pManager = warden.ResourceWarden();

    struct Case
    {
        IUnknown* pObject;
        std::vector<const IID*> answered;
        const IID* pRefused;
    };
    // The last two rows refuse an ID that the row above them answers, so a class that used its
    // neighbour's table would fail.
    const Case cases[] = {
        {pManager,
         {&IID_IUnknown, &IID_IResourceWarden, &IID_IResourceWarden2, &IID_IResourceWarden3,
          &IID_IResourceWardenExternalContext},
         &IID_IGLBuffer},
        {warden.ContextWarden(), {&IID_IUnknown, &IID_IContextWarden}, &IID_IResourceWarden},
        {warden.Logger(), {&IID_IUnknown, &IID_IGlobalLogger, &IID_IGlobalLoggerSink}, &IID_IContextWarden},
    };
    for (const Case& c : cases)
    {
        const bool bCounted = c.pObject == pManager;
        for (const IID* pId : c.answered)
        {
            const ULONG nBefore = ReferenceCount(c.pObject);
            void* pOut = nullptr;
            EXPECT_EQ(S_OK, c.pObject->QueryInterface(*pId, &pOut));
            // Every answered interface shares the object's own address, so no pointer adjustment
            // is expected.
            EXPECT_EQ(static_cast<void*>(c.pObject), pOut);
            // For the manager the count goes from 1 to 2 here and the Release below takes it back;
            // the uncounted singletons read 1 before and after.
            EXPECT_EQ(bCounted ? nBefore + 1 : 1u, ReferenceCount(c.pObject));
            if (bCounted)
                c.pObject->Release();
        }
        // Starts non-null, so the null check below proves that the refused call cleared the
        // output.
        void* pOut = c.pObject;
        EXPECT_EQ(E_NOINTERFACE, c.pObject->QueryInterface(*c.pRefused, &pOut));
        EXPECT_EQ(nullptr, pOut);
    }
    EXPECT_EQ(0u, pManager->Release());
}

// What smart pointers and IID_PPV_ARGS do: the ID comes from the type the headers attach it to.
TEST(ModuleFrame, QueryInterfaceByTypeFindsTheInterfacesId)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWarden* pManager = warden.ResourceWarden();
    IResourceWardenExternalContext* pExternal = nullptr;
    EXPECT_EQ(S_OK, pManager->QueryInterface(IID_PPV_ARGS(&pExternal)));
    EXPECT_EQ(static_cast<IUnknown*>(pManager), pExternal);
    IGlobalLoggerSink* pSink = nullptr;
    // The typed overload takes the ID from the pointer's type, as IID_PPV_ARGS does. The sink is
    // not released, because the logger counts nothing.
    EXPECT_EQ(S_OK, warden.Logger()->QueryInterface(&pSink));
    EXPECT_EQ(static_cast<IUnknown*>(warden.Logger()), pSink);
    IContextWarden* pContextWarden = nullptr;
    EXPECT_EQ(E_NOINTERFACE, warden.Logger()->QueryInterface(&pContextWarden));
    // The successful query added a second reference to the manager, so this leaves 1 and the next
    // Release leaves 0.
    EXPECT_EQ(1u, pExternal->Release());
    EXPECT_EQ(0u, pManager->Release());
}

TEST(ModuleFrame, UnloadFreesWhileReferencesAreHeldAndReloadStartsAfresh)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWarden* pManager = warden.ResourceWarden();
    // Two references are now held, one from the getter and one from here, and neither is released
    // before the unload.
    pManager->AddRef();
    HWND hWnd = EnsureOneInvisibleWindow(warden);
    ASSERT_NE(nullptr, hWnd);

    // pManager's code goes with the module, so the pointer must not be used after this line.
    warden.Unload();
    EXPECT_FALSE(IsWindow(hWnd));

    WardenLibrary reloaded;
    ASSERT_TRUE(reloaded.IsLoaded());
    IResourceWarden* pReloaded = reloaded.ResourceWarden();
    ASSERT_NE(nullptr, pReloaded);
    // A fresh module hands out its first reference, so one Release reaches zero; a count carried
    // over from the first load would leave more.
    EXPECT_EQ(0u, pReloaded->Release());
}

TEST(ModuleFrame, ThreadAttachAndDetachKeepTheModuleHandle)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    IResourceWarden* pManager = warden.ResourceWarden();

    IContextWarden* pFromThread = nullptr;
    // Starting and ending the thread is what brings on the attach and detach. The join also makes
    // pFromThread ready to read on this thread.
    std::thread([&] { pFromThread = warden.ContextWarden(); }).join();
    EXPECT_EQ(warden.ContextWarden(), pFromThread);

    // The window is registered and created with the module handle DllMain stored.
    HWND hWnd = EnsureOneInvisibleWindow(warden);
    ASSERT_NE(nullptr, hWnd);
    // GWLP_HINSTANCE returns the module handle given when the window was created, so a stored
    // handle changed by the thread's notifications would show up here.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(warden.Module()), GetWindowLongPtrA(hWnd, GWLP_HINSTANCE));
    EXPECT_EQ(0u, pManager->Release());
}

TEST(ModuleFrame, ClearCurrentContextLeavesNoContextCurrent)
{
    WardenLibrary warden;
    ASSERT_TRUE(warden.IsLoaded());
    GLTestWindow window;
    ASSERT_TRUE(window.Create());
    // The test makes this context current itself, so the call below has to clear a context the
    // module did not create.
    ASSERT_NE(nullptr, window.MakeCurrentContext());

    EXPECT_NE(FALSE, warden.ContextWarden()->ClearCurrentContext());
    EXPECT_EQ(nullptr, wglGetCurrentContext());
    // Nothing current: the result is the platform's own answer for that case (Wine's is FALSE), and
    // still nothing is current.
    const BOOL bPlatform = wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(bPlatform, warden.ContextWarden()->ClearCurrentContext());
    EXPECT_EQ(nullptr, wglGetCurrentContext());
}
