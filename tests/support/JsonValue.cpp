// A recursive-descent JSON parser that refuses what the grammar does not allow: trailing commas,
// single quotes, leading zeros, control characters in strings, lone surrogates, text after the value.
#include "support/JsonValue.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Deeper than any file the tests read, and shallow enough for the stack of a test thread.
constexpr int kMostDepth = 200;

// Walks the text once from front to back with m_nAt as the only cursor. ParseValue picks a parser
// by the first character, and objects and arrays call it again for what they hold. Each parse
// method returns false on failure, and callers pass that straight up, so m_nAt stays where parsing
// stopped and Problem can report it. An instance serves one document, as neither the cursor nor
// the problem is reset.
class JsonParser
{
public:
    explicit JsonParser(const std::string& sText) : m_sText(sText) {}

    bool ParseDocument(JsonValue& value)
    {
        SkipSpace();
        if (!ParseValue(value, 0))
            return false;
        SkipSpace();
        return m_nAt == m_sText.size() || Fail("text after the value");
    }

    // For "[1,]" this gives offset 3, the bracket where a value had to start. A control character
    // in a string has already been consumed, so there the offset is one past it.
    std::string Problem() const { return m_sProblem + " at offset " + std::to_string(m_nAt); }

private:
    // Returns false so that callers can report and leave in one statement; the first reason
    // recorded is kept.
    bool Fail(const char* pszWhy)
    {
        if (m_sProblem.empty())
            m_sProblem = pszWhy;
        return false;
    }

    bool AtEnd() const { return m_nAt >= m_sText.size(); }
    // The '\0' at the end matches no character the grammar looks for, so callers need no bounds
    // check of their own. A real NUL byte in the text looks the same here.
    char Peek() const { return AtEnd() ? '\0' : m_sText[m_nAt]; }

    void SkipSpace()
    {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')
            ++m_nAt;
    }

    bool Expect(char c)
    {
        if (Peek() != c)
            return Fail("an unexpected character");
        ++m_nAt;
        return true;
    }

    bool ParseValue(JsonValue& value, int nDepth)
    {
        // The outermost value has depth 0, so a value at depth 200 is still read and one at 201 is
        // refused before the recursion goes further.
        if (nDepth > kMostDepth)
            return Fail("nesting too deep");
        switch (Peek())
        {
        case '{':
            return ParseObject(value, nDepth);
        case '[':
            return ParseArray(value, nDepth);
        case '"':
            value.kind = JsonValue::JSON_STRING;
            return ParseString(value.sValue);
        case 't':
            value.kind = JsonValue::JSON_BOOL;
            value.bValue = true;
            return ParseWord("true");
        case 'f':
            // bValue is not set here: it keeps what a newly made JsonValue holds, since every
            // value parsed into is fresh.
            value.kind = JsonValue::JSON_BOOL;
            return ParseWord("false");
        case 'n':
            value.kind = JsonValue::JSON_NULL;
            return ParseWord("null");
        default:
            return ParseNumber(value);
        }
    }

    // Does not look at what follows the word: "truex" passes here and fails in the caller, which
    // finds an x where a comma, a bracket or the end has to be.
    bool ParseWord(const char* pszWord)
    {
        const size_t nLength = std::strlen(pszWord);
        if (m_sText.compare(m_nAt, nLength, pszWord) != 0)
            return Fail("an unknown word");
        m_nAt += nLength;
        return true;
    }

    bool ParseObject(JsonValue& value, int nDepth)
    {
        value.kind = JsonValue::JSON_OBJECT;
        ++m_nAt;
        SkipSpace();
        if (Peek() == '}')
            return Expect('}');
        for (;;)
        {
            std::string sName;
            SkipSpace();
            if (Peek() != '"')
                return Fail("a member without a quoted name");
            if (!ParseString(sName))
                return false;
            // Checked before the member is added, as Find would otherwise meet the new entry
            // itself.
            if (value.Find(sName))
                return Fail("a member named twice");
            SkipSpace();
            if (!Expect(':'))
                return false;
            SkipSpace();
            value.members.emplace_back(sName, JsonValue());
            // The reference into members stays valid during the recursion, which adds only to the
            // new member's own containers.
            if (!ParseValue(value.members.back().second, nDepth + 1))
                return false;
            SkipSpace();
            // Without a comma the object has to close here. After one, the loop asks for a quoted
            // name again, which is what refuses a trailing comma.
            if (Peek() != ',')
                return Expect('}');
            ++m_nAt;
        }
    }

    bool ParseArray(JsonValue& value, int nDepth)
    {
        value.kind = JsonValue::JSON_ARRAY;
        ++m_nAt;
        SkipSpace();
        if (Peek() == ']')
            return Expect(']');
        for (;;)
        {
            SkipSpace();
            value.items.emplace_back();
            if (!ParseValue(value.items.back(), nDepth + 1))
                return false;
            SkipSpace();
            if (Peek() != ',')
                return Expect(']');
            ++m_nAt;
        }
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool ParseNumber(JsonValue& value)
    {
        const size_t nStart = m_nAt;
        if (Peek() == '-')
            ++m_nAt;
        // A leading zero ends the integer part: of "012" only the 0 is taken, and the caller then
        // fails on the 1.
        if (Peek() == '0')
            ++m_nAt;
        else if (!SkipDigits())
            return Fail("neither a number nor any other value");
        if (Peek() == '.')
        {
            ++m_nAt;
            if (!SkipDigits())
                return Fail("a number without digits after its point");
        }
        if (Peek() == 'e' || Peek() == 'E')
        {
            ++m_nAt;
            if (Peek() == '+' || Peek() == '-')
                ++m_nAt;
            if (!SkipDigits())
                return Fail("a number without digits in its exponent");
        }
        value.kind = JsonValue::JSON_NUMBER;
        // Converts a copy of just the characters accepted above, so strtod cannot read on by its
        // own wider rules, such as taking "0x10" as hexadecimal.
        value.dValue = std::strtod(m_sText.substr(nStart, m_nAt - nStart).c_str(), nullptr);
        return true;
    }

    bool SkipDigits()
    {
        const size_t nStart = m_nAt;
        while (Peek() >= '0' && Peek() <= '9')
            ++m_nAt;
        return m_nAt > nStart;
    }

    bool ParseString(std::string& sValue)
    {
        // Steps over the opening quote, which the callers have already seen. Characters are
        // appended, so sValue has to come in empty.
        ++m_nAt;
        for (;;)
        {
            // AtEnd rather than Peek, so that a NUL byte inside the string is reported as a
            // control character and not as the end of the text.
            if (AtEnd())
                return Fail("a string without its closing quote");
            const unsigned char c = static_cast<unsigned char>(m_sText[m_nAt++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return Fail("a control character in a string");
            if (c != '\\')
                sValue += static_cast<char>(c);
            else if (!ParseEscape(sValue))
                return false;
        }
    }

    bool ParseEscape(std::string& sValue)
    {
        const char c = Peek();
        ++m_nAt;
        const char* pszPlain = std::strchr("\"\\/bfnrt", c);
        // strchr also finds the terminator of its string, so without the test for '\0' a text
        // ending in a backslash would pass as a known escape.
        if (c != '\0' && pszPlain)
        {
            sValue += "\"\\/\b\f\n\r\t"[pszPlain - "\"\\/bfnrt"];
            return true;
        }
        if (c != 'u')
            return Fail("an unknown escape");
        unsigned nCode = 0;
        if (!ParseHex(nCode))
            return false;
        if (nCode >= 0xDC00 && nCode <= 0xDFFF)
            return Fail("a lone low surrogate");
        if (nCode >= 0xD800 && nCode <= 0xDBFF)
        {
            unsigned nLow = 0;
            if (m_sText.compare(m_nAt, 2, "\\u") != 0)
                return Fail("a high surrogate without its low one");
            m_nAt += 2;
            if (!ParseHex(nLow))
                return false;
            if (nLow < 0xDC00 || nLow > 0xDFFF)
                return Fail("a high surrogate without its low one");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            nCode = 0x10000 + ((nCode - 0xD800) << 10) + (nLow - 0xDC00);
        }
        AppendUtf8(sValue, nCode);
        return true;
    }

    bool ParseHex(unsigned& nCode)
    {
        for (int i = 0; i < 4; ++i, ++m_nAt)
        {
            const char c = Peek();
            const char* pszDigit = c ? std::strchr("0123456789abcdef", c | 0x20) : nullptr;
            if (!pszDigit)
                return Fail("an escape without four hex digits");
            nCode = nCode * 16 + static_cast<unsigned>(pszDigit - "0123456789abcdef");
        }
        return true;
    }

    // The lead byte tells the length and each later byte carries six bits: 0xE9 becomes C3 A9,
    // 0x20AC becomes E2 82 AC and 0x1F600 becomes F0 9F 98 80.
    static void AppendUtf8(std::string& sValue, unsigned nCode)
    {
        if (nCode < 0x80)
            sValue += static_cast<char>(nCode);
        else if (nCode < 0x800)
        {
            sValue += static_cast<char>(0xC0 | (nCode >> 6));
            sValue += static_cast<char>(0x80 | (nCode & 0x3F));
        }
        else if (nCode < 0x10000)
        {
            sValue += static_cast<char>(0xE0 | (nCode >> 12));
            sValue += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
            sValue += static_cast<char>(0x80 | (nCode & 0x3F));
        }
        else
        {
            sValue += static_cast<char>(0xF0 | (nCode >> 18));
            sValue += static_cast<char>(0x80 | ((nCode >> 12) & 0x3F));
            sValue += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
            sValue += static_cast<char>(0x80 | (nCode & 0x3F));
        }
    }

    // Held by reference, so the text has to outlive the parser; ParseJson keeps both within one
    // call.
    const std::string& m_sText;
    size_t m_nAt = 0;
    std::string m_sProblem;
};
} // namespace

// Linear search in the order of the text. The pointer leads into members and holds only until that
// vector changes.
const JsonValue* JsonValue::Find(const std::string& sName) const
{
    for (const auto& member : members)
        if (member.first == sName)
            return &member.second;
    return nullptr;
}

bool ParseJson(const std::string& sText, JsonValue& value, std::string* pProblem)
{
    // Drops whatever the caller's value held before, so nothing of an earlier parse mixes in.
    // After a failure it may hold the part read so far.
    value = JsonValue();
    JsonParser parser(sText);
    if (parser.ParseDocument(value))
        return true;
    if (pProblem)
        *pProblem = parser.Problem();
    return false;
}
