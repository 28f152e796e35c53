// Finds the library's invisible windows among this process's top-level windows by class-name prefix.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

const char kInvisibleClassPrefix[] = "INVISIBLE OpenGL WINDOW CLASS";
const char kInvisibleWindowPrefix[] = "INVISIBLE OpenGL WINDOW";

std::string ClassNameOf(HWND hWnd);
std::string WindowTextOf(HWND hWnd);
bool IsOfThisProcess(HWND hWnd);

// The top-level windows of this process whose class name starts with kInvisibleClassPrefix.
std::vector<HWND> FindInvisibleWindows();
