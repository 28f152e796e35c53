// The heap-allocated critical section.
#include "platform/CriticalSection.h"

#include <new>

CriticalSection::CriticalSection(DWORD dwSpinCount) : m_pSection(new (std::nothrow) CRITICAL_SECTION)
{
    // Cannot fail from Windows Vista on.
    if (m_pSection)
        InitializeCriticalSectionAndSpinCount(m_pSection, dwSpinCount);
}

CriticalSection::~CriticalSection()
{
    if (!m_pSection)
        return;
    DeleteCriticalSection(m_pSection);
    delete m_pSection;
}

bool CriticalSection::IsHeldByThisThread() const
{
    return m_pSection &&
           m_pSection->OwningThread == reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
}

bool CriticalSection::IsHeldOnceByThisThread() const
{
    return IsHeldByThisThread() && m_pSection->RecursionCount == 1;
}
