// One stage's source as IResourceWarden::CreateShader takes it: plain zero-terminated text, or an image
// in the scrambled transport form with its lengths and checksum (as shaderpack writes them).
#pragma once

#include "Warden.h"

struct ProgramSource
{
    const void* pData;
    int nBytes;      // 0 for plain text
    int nTextLength; // 0 for plain text
    UINT64 nChecksum;

    static ProgramSource Plain(const char* pszText);
    static ProgramSource Packed(const unsigned char* pPixels, int nBytes, int nTextLength, UINT64 nChecksum);
};
