// ThreadSlot: one pointer per thread, in a TLS index of the owner's own that goes back to the system
// with the owner, so that loading and unloading the library leaves no index behind. A slot whose index
// could not be had reads null and keeps nothing.
#pragma once

#include <windows.h>

class ThreadSlot
{
public:
    ThreadSlot() : m_dwIndex(TlsAlloc()) {}
    ~ThreadSlot()
    {
        if (m_dwIndex != TLS_OUT_OF_INDEXES)
            TlsFree(m_dwIndex);
    }

    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    void* Get() const { return m_dwIndex != TLS_OUT_OF_INDEXES ? TlsGetValue(m_dwIndex) : nullptr; }
    void Set(void* pValue) const
    {
        if (m_dwIndex != TLS_OUT_OF_INDEXES)
            TlsSetValue(m_dwIndex, pValue);
    }

private:
    DWORD m_dwIndex;
};
