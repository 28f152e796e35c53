// One stage's source as GL takes it: plain text as it is, or a packed image checked against its
// checksum and decoded into memory of its own, which goes when the object does.
#pragma once

#include "ProgramSource.h"

class ShaderText
{
public:
    enum Status
    {
        READY,
        NO_SOURCE,         // a null source
        NOT_AN_IMAGE,      // the byte length is no square grid's, or the text is longer than the grid
        CHECKSUM_MISMATCH, // the image's checksum differs from the one given
        NO_MEMORY
    };

    explicit ShaderText(const ProgramSource& source);
    ~ShaderText();
    ShaderText(const ShaderText&) = delete;
    ShaderText& operator=(const ShaderText&) = delete;

    Status GetStatus() const { return m_status; }
    // The text, terminated, while the status is READY.
    const char* Text() const { return m_pszText; }

private:
    void Unpack(const ProgramSource& source);
    void Decode(const ProgramSource& source, int nSide);

    Status m_status;
    const char* m_pszText;
    char* m_pszDecoded;
};
