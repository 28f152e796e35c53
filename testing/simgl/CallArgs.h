// Text of a call's arguments for the driver's call log: enumerants as 4-digit hex, numbers in
// decimal, strings quoted, memory as "ptr" or "null" and arrays of GL names in braces, so that
// a test can compare whole lines such as "glBindTexture(0x0de1, 3)".
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <string>

class CallArgs
{
public:
    // An argument already in its log form.
    struct Text
    {
        std::string text;
    };

    static Text Hex(unsigned int nValue);
    static Text Names(GLsizei n, const GLuint* pNames);
    static Text Handle(const void* pHandle);
    static Text Floats(GLsizei n, const GLfloat* pValues);

    template <typename... Args> static std::string Format(const Args&... args)
    {
        std::string out;
        (Append(&out, args), ...);
        return out;
    }

private:
    static void Separate(std::string* pOut);
    static void Append(std::string* pOut, const Text& arg);
    static void Append(std::string* pOut, int nValue);
    static void Append(std::string* pOut, unsigned int nValue);
    static void Append(std::string* pOut, unsigned char nValue);
    static void Append(std::string* pOut, long nValue);
    static void Append(std::string* pOut, long long nValue);
    static void Append(std::string* pOut, double dValue);
    static void Append(std::string* pOut, const char* pszText);
    static void Append(std::string* pOut, const void* pMemory);
};
