// CriticalSectionGuard: enters a critical section for the life of a block and leaves it on every way
// out; a section whose allocation failed is not entered.
#pragma once

#include "platform/CriticalSection.h"

#include <windows.h>

class CriticalSectionGuard
{
public:
    explicit CriticalSectionGuard(const CriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CriticalSectionGuard() { m_lock.Leave(); }

    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    const CriticalSection& m_lock;
};
