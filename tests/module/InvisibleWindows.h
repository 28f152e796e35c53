// Finds the library's invisible windows among this process's top-level windows by class-name prefix.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// EnumWindows hands top-level windows to a callback, which adds those passing the process and
// class tests to the caller's vector.
const char kInvisibleClassPrefix[] = "INVISIBLE OpenGL WINDOW CLASS";
const char kInvisibleWindowPrefix[] = "INVISIBLE OpenGL WINDOW";

inline std::string ClassNameOf(HWND hWnd)
{
    // Zeroed so that a failed call yields an empty string, which lacks the prefix.
    char szName[260] = {};
    GetClassNameA(hWnd, szName, sizeof(szName));
    return szName;
}

inline std::string WindowTextOf(HWND hWnd)
{
    char szText[260] = {};
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}

inline bool IsOfThisProcess(HWND hWnd)
{
    DWORD dwProcess = 0;
    GetWindowThreadProcessId(hWnd, &dwProcess);
    return dwProcess == GetCurrentProcessId();
}

inline BOOL CALLBACK CollectInvisibleWindow(HWND hWnd, LPARAM lParam)
{
    // rfind at position 0 tests only the start of the name, so a suffix after the prefix still
    // matches.
    if (IsOfThisProcess(hWnd) && ClassNameOf(hWnd).rfind(kInvisibleClassPrefix, 0) == 0)
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    // FALSE would end the enumeration at this window.
    return TRUE;
}

inline std::vector<HWND> FindInvisibleWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectInvisibleWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}
