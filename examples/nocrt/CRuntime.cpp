// What Microsoft's C runtime would give a DLL or program built without it (no /EHsc, /GS-, /Zl, linked
// with /nodefaultlib): the memory functions the compiler calls on its own, the marker that floating
// point is used, the square root the shader transport header uses, and the helper for the remainder
// of 64-bit unsigned integers. Compiled into the plug-in with the stand-in headers of this folder.
#include <math.h>
#include <stddef.h>

extern "C" {
int _fltused = 0;

// Volatile pointers keep the compiler from turning the loops back into calls of themselves.
void* memset(void* pDestination, int nValue, size_t nBytes)
{
    volatile unsigned char* p = static_cast<unsigned char*>(pDestination);
    while (nBytes--)
        *p++ = static_cast<unsigned char>(nValue);
    return pDestination;
}

void* memcpy(void* pDestination, const void* pSource, size_t nBytes)
{
    volatile unsigned char* p = static_cast<unsigned char*>(pDestination);
    const unsigned char* q = static_cast<const unsigned char*>(pSource);
    while (nBytes--)
        *p++ = *q++;
    return pDestination;
}

int memcmp(const void* pLeft, const void* pRight, size_t nBytes)
{
    const volatile unsigned char* p = static_cast<const unsigned char*>(pLeft);
    const volatile unsigned char* q = static_cast<const unsigned char*>(pRight);
    for (; nBytes; --nBytes, ++p, ++q)
        if (*p != *q)
            return *p < *q ? -1 : 1;
    return 0;
}

// The compiler knows sqrt and would turn a call of its builtin here back into a call of this.
double __cdecl sqrt(double x)
{
    double result;
    __asm {
        fld x
        fsqrt
        fstp result
    }
    return result;
}

// Shift and subtract, one bit of the quotient at a time: only shifts, compares and subtractions,
// which the compiler does inline. A bit shifted out of the top means the remainder exceeds any
// divisor; the subtraction's wrap-around then gives the right value.
unsigned long long __cdecl Remainder(unsigned long long nDividend, unsigned long long nDivisor)
{
    unsigned long long nRemainder = 0;
    for (int nBit = 63; nBit >= 0; --nBit)
    {
        const bool bCarry = (nRemainder >> 63) != 0;
        nRemainder = (nRemainder << 1) | ((nDividend >> nBit) & 1u);
        if (bCarry || nRemainder >= nDivisor)
            nRemainder -= nDivisor;
    }
    return nRemainder;
}

// The compiler's helper takes dividend and divisor on the stack, returns in EDX:EAX and pops its
// 16 bytes of arguments itself; each push below moves the next argument to [esp + 16].
__declspec(naked) void _aullrem()
{
    __asm {
        push dword ptr [esp + 16]
        push dword ptr [esp + 16]
        push dword ptr [esp + 16]
        push dword ptr [esp + 16]
        call Remainder
        add esp, 16
        ret 16
    }
}
}
