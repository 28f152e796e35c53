// The heap-allocated critical section.
#include "platform/CriticalSection.h"

#include <new>

namespace
{
// Sections that different threads enter at once, on different cores, each have a cache line of their
// own: entering one never takes the line of another away from its core.
struct alignas(64) PaddedSection
{
    CRITICAL_SECTION section;
};

CRITICAL_SECTION* NewSection()
{
    PaddedSection* pPadded = new (std::nothrow) PaddedSection;
    return pPadded ? &pPadded->section : nullptr;
}
} // namespace

CriticalSection::CriticalSection(DWORD dwSpinCount, LockRank rank, const char* pszName)
    : m_pSection(NewSection()), m_rank(rank), m_pszName(pszName)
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
    delete reinterpret_cast<PaddedSection*>(m_pSection);
}

bool CriticalSection::IsHeldOnceByThisThread() const
{
    return IsHeldByThisThread() && m_pSection->RecursionCount == 1;
}
