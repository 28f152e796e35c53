// A shader text in the scrambled transport form, as a plug-in ships it to CreateShader.
#pragma once

#include "ShaderTransport.h"

#include <cstring>
#include <vector>

struct PackedShaderSource
{
    explicit PackedShaderSource(const char* pszText) : nTextLength(static_cast<int>(std::strlen(pszText)))
    {
        image.resize(static_cast<size_t>(ShaderTransport::PackedByteLength(nTextLength)));
        bEncoded = ShaderTransport::EncodeShaderSource(pszText, nTextLength, image.data(),
                                                       static_cast<int>(image.size()), &nChecksum);
    }
    int Bytes() const { return static_cast<int>(image.size()); }

    std::vector<unsigned char> image;
    int nTextLength;
    uint64_t nChecksum = 0;
    bool bEncoded = false;
};
