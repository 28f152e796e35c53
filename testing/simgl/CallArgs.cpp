// Log forms of call arguments.
#include "testing/simgl/CallArgs.h"

#include <cstdio>

// Builds the argument part of a log line piece by piece. Format hands its arguments, left to
// right, to the Append overload that the type of each selects, and a separator goes in front once
// earlier text exists. Where the type alone cannot tell the wanted form, as with enumerants and
// arrays, the caller makes a Text first, which is appended unchanged.
CallArgs::Text CallArgs::Hex(unsigned int nValue)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0x%04x", nValue);
    return Text{sz};
}

CallArgs::Text CallArgs::Names(GLsizei n, const GLuint* pNames)
{
    if (!pNames)
        return Text{"null"};
    std::string text = "{";
    for (GLsizei i = 0; i < n; ++i)
        text += (i ? ", " : "") + std::to_string(pNames[i]);
    return Text{text + "}"};
}

CallArgs::Text CallArgs::Handle(const void* pHandle)
{
    char sz[24];
    std::snprintf(sz, sizeof(sz), "%p", pHandle);
    return Text{sz};
}

// The values 1.0 and 0.5 give "{1, 0.5}", and a count of 0 with a valid pointer gives "{}".
CallArgs::Text CallArgs::Floats(GLsizei n, const GLfloat* pValues)
{
    if (!pValues)
        return Text{"null"};
    std::string text = "{";
    char sz[32];
    for (GLsizei i = 0; i < n; ++i)
    {
        std::snprintf(sz, sizeof(sz), "%s%g", i ? ", " : "", pValues[i]);
        text += sz;
    }
    return Text{text + "}"};
}

// Empty output marks the first argument, so no form may be empty text; even an empty string is
// logged as two quotes.
void CallArgs::Separate(std::string* pOut)
{
    if (!pOut->empty())
        *pOut += ", ";
}

void CallArgs::Append(std::string* pOut, const Text& arg)
{
    Separate(pOut);
    *pOut += arg.text;
}

void CallArgs::Append(std::string* pOut, int nValue)
{
    Separate(pOut);
    *pOut += std::to_string(nValue);
}

void CallArgs::Append(std::string* pOut, unsigned int nValue)
{
    Separate(pOut);
    *pOut += std::to_string(nValue);
}

void CallArgs::Append(std::string* pOut, unsigned char nValue)
{
    Append(pOut, static_cast<unsigned int>(nValue));
}

// Without this overload a long would be ambiguous, since it converts equally well to several of
// the others.
void CallArgs::Append(std::string* pOut, long nValue)
{
    Append(pOut, static_cast<long long>(nValue));
}

void CallArgs::Append(std::string* pOut, long long nValue)
{
    Separate(pOut);
    *pOut += std::to_string(nValue);
}

void CallArgs::Append(std::string* pOut, double dValue)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%g", dValue);
    Separate(pOut);
    *pOut += sz;
}

void CallArgs::Append(std::string* pOut, const char* pszText)
{
    Separate(pOut);
    *pOut += pszText ? "\"" + std::string(pszText) + "\"" : std::string("null");
}

void CallArgs::Append(std::string* pOut, const void* pMemory)
{
    Separate(pOut);
    *pOut += pMemory ? "ptr" : "null";
}
