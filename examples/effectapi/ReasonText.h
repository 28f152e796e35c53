// The reason an effect call leaves for the host: text added to the fixed room the host gave, cut off
// where the room ends and always terminated. It needs no C or C++ library, like the rest of the kit.
#pragma once

class ReasonText
{
public:
    // Adds to what pszRoom already holds (a terminated text) in its nBytes.
    ReasonText(char* pszRoom, int nBytes);

    bool IsEmpty() const { return m_nLength == 0; }
    ReasonText& Clear();
    ReasonText& Add(const char* pszText);
    // Up to nLength characters, fewer when a terminator comes first.
    ReasonText& Add(const char* pText, int nLength);

private:
    char* m_pszRoom;
    int m_nBytes;
    int m_nLength;
};
