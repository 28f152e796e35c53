// Finding the library's invisible windows.
#include "support/InvisibleWindows.h"

namespace
{
// Walks the top-level windows and keeps those that belong to this process and whose class name
// begins with the prefix. FindInvisibleWindows passes its local vector through EnumWindows as the
// LPARAM, which works because the enumeration ends before the call returns.
BOOL CALLBACK CollectInvisibleWindow(HWND hWnd, LPARAM lParam)
{
    if (IsOfThisProcess(hWnd) && ClassNameOf(hWnd).rfind(kInvisibleClassPrefix, 0) == 0)
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    // TRUE keeps the enumeration going; FALSE would stop at this window.
    return TRUE;
}
} // namespace

std::string ClassNameOf(HWND hWnd)
{
    // Zero-filled, so a failed call yields an empty string.
    char szName[260] = {};
    GetClassNameA(hWnd, szName, sizeof(szName));
    return szName;
}

std::string WindowTextOf(HWND hWnd)
{
    char szText[260] = {};
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}

bool IsOfThisProcess(HWND hWnd)
{
    DWORD dwProcess = 0;
    GetWindowThreadProcessId(hWnd, &dwProcess);
    return dwProcess == GetCurrentProcessId();
}

std::vector<HWND> FindInvisibleWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectInvisibleWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}
