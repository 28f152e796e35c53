// Text added to an effect call's reason within its room.
#include "ReasonText.h"

ReasonText::ReasonText(char* pszRoom, int nBytes) : m_pszRoom(pszRoom), m_nBytes(nBytes), m_nLength(0)
{
    // Testing the bound first keeps the read inside the room: with 256 bytes the length stops at
    // 255, leaving the last byte for the terminator.
    while (m_nLength < m_nBytes - 1 && m_pszRoom[m_nLength] != '\0')
        ++m_nLength;
    m_pszRoom[m_nLength] = '\0';
}

ReasonText& ReasonText::Clear()
{
    m_nLength = 0;
    m_pszRoom[0] = '\0';
    return *this;
}

ReasonText& ReasonText::Add(const char* pszText)
{
    // The whole room serves as a limit that cannot cut the text early.
    return Add(pszText, m_nBytes);
}

ReasonText& ReasonText::Add(const char* pText, int nLength)
{
    for (int n = 0; n < nLength && pText[n] != '\0' && m_nLength < m_nBytes - 1; ++n)
        m_pszRoom[m_nLength++] = pText[n];
    m_pszRoom[m_nLength] = '\0';
    return *this;
}
