// A copy of some bytes that ends exactly where a no-access page begins, so that a read one byte past
// the end faults at once instead of passing unnoticed.
#pragma once

#include <windows.h>

#include <cstring>

class GuardedBuffer
{
public:
    GuardedBuffer(const void* pBytes, size_t nBytes)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t nPage = info.dwPageSize;
        const size_t nUsablePages = (nBytes + nPage - 1) / nPage;
        m_pBase = static_cast<BYTE*>(
            VirtualAlloc(nullptr, (nUsablePages + 1) * nPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD dwOldProtect = 0;
        if (!m_pBase || !VirtualProtect(m_pBase + nUsablePages * nPage, nPage, PAGE_NOACCESS, &dwOldProtect))
            return;
        m_pData = m_pBase + nUsablePages * nPage - nBytes;
        if (nBytes > 0)
            std::memcpy(m_pData, pBytes, nBytes);
    }
    ~GuardedBuffer()
    {
        if (m_pBase)
            VirtualFree(m_pBase, 0, MEM_RELEASE);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // Null when the pages or the guard could not be set up.
    BYTE* Data() const { return m_pData; }
    const char* Text() const { return reinterpret_cast<const char*>(m_pData); }

private:
    BYTE* m_pBase = nullptr;
    BYTE* m_pData = nullptr;
};
