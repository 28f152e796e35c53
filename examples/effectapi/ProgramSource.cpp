// Plain and packed shader sources.
#include "ProgramSource.h"

// The zero lengths mark the text as plain. Only the pointer is kept, so the text must outlive the
// result.
ProgramSource ProgramSource::Plain(const char* pszText)
{
    return {pszText, 0, 0, 0};
}

ProgramSource ProgramSource::Packed(const unsigned char* pPixels, int nBytes, int nTextLength, UINT64 nChecksum)
{
    return {pPixels, nBytes, nTextLength, nChecksum};
}
