// Stopwatch: seconds on the performance counter since it was started, for the benchmarks' rounds.
#pragma once

#include <windows.h>

class Stopwatch
{
public:
    Stopwatch() { Restart(); }

    void Restart() { QueryPerformanceCounter(&m_start); }

    double Seconds() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - m_start.QuadPart) / Frequency();
    }

private:
    static double Frequency()
    {
        static const double s_dFrequency = [] {
            LARGE_INTEGER frequency;
            QueryPerformanceFrequency(&frequency);
            return static_cast<double>(frequency.QuadPart);
        }();
        return s_dFrequency;
    }

    LARGE_INTEGER m_start;
};
